/*
 * Feeds one node's moves out in batches through a single caller-owned buffer, with NextMovesState
 * remembering the place between calls. A delivered capture stays in slot 0 until the next call
 * shifts it away, and losing captures travel behind the undelivered ones until QuietStage adds the
 * quiet moves, so the buffer must keep its contents between calls. The hash move goes out before
 * anything is generated, which is why HashMoveFits must vet it and RemoveMove must later take it
 * out of the generated list that contains it.
 */
#include "NextMoves.h"

#include <algorithm>
#include <cstring>

#include "AttackTables.h"
#include "Castling.h"

namespace {

inline bool SameSquares(Move a, Move b) { return a.from == b.from && a.to == b.to; }

// Removes the first move equal to `target` (from, to, promotion), keeping the order of the rest.
int RemoveMove(Move* list, int count, Move target, uint8_t& pending) {
  // `pending` is cleared only on a match. A quiet hash move is absent from the capture list, so
  // the flag survives that scan and the move is removed from the quiet list later instead of being
  // delivered twice.
  for (int i = 0; i < count; ++i) {
    if (SameMove(list[i], target)) {
      std::memmove(list + i, list + i + 1, (count - i - 1) * sizeof(Move));
      pending = 0;
      return count - 1;
    }
  }
  return count;
}

// Moves the quiet move matching `killer` among list[first..quiet) to the front with key `order`.
int PromoteKiller(Move* list, int first, int quiet, Move killer, int8_t order) {
  // Squares alone identify the move, since the quiet list holds no promotions. The moves ahead of
  // the match slide up over its old slot: q1 q2 k q3 becomes k q1 q2 q3.
  for (int i = first; i < quiet; ++i) {
    if (SameSquares(list[i], killer)) {
      Move m = list[i];
      m.order = order;
      std::memmove(list + 1, list, i * sizeof(Move));
      list[0] = m;
      return 1;
    }
  }
  return 0;
}

int QuietStage(const GameBoard& board, NextMovesState& state, const KillerMoves* killers, int ply, Move* buffer) {
  const int deferred = state.deferredCount;
  // With dropFirst set, slot 0 is a capture already dealt with and the held-back ones start at
  // slot 1. They move down so that the quiet moves can be generated directly behind them.
  if (state.dropFirst && deferred) std::memmove(buffer, buffer + 1, deferred * sizeof(Move));
  int quiet = NonCaptureMoves(board, buffer + deferred);
  if (state.hashMovePending) quiet = RemoveMove(buffer + deferred, quiet, state.hashMove, state.hashMovePending);
  const int total = deferred + quiet;
  PutKillersFirstAndBadCapturesLast(buffer, deferred, total, killers, ply);
  state.stage = 3;
  return total;
}

}  // namespace

int PutKillersFirstAndBadCapturesLast(Move* buffer, int deferred, int total, const KillerMoves* killers, int ply) {
  // Two held-back captures and three quiet moves, c1 c2 q1 q2 q3, become q1 q2 q3 c1 c2.
  if (deferred) std::rotate(buffer, buffer + deferred, buffer + total);
  if (killers == nullptr || ply < 0 || ply >= kMaxPly) return 0;
  const int quiet = total - deferred;
  // The second killer is promoted before the first because each promotion takes the front slot.
  // `first` is 1 when it was found, so the next scan starts past it.
  const int first = PromoteKiller(buffer, 0, quiet, killers->second[ply], kSecondKillerOrder);
  PromoteKiller(buffer, first, quiet, killers->first[ply], kFirstKillerOrder);
  return 0;
}

bool HashMoveFits(const GameBoard& board, Move move) {
  const BoardSide& me = board.side[0];
  const int from = move.from;
  const int to = move.to;
  // The range tests come first because both squares index tables from here on.
  if (from >= NoSquare || to >= NoSquare || !(me.pieces & gBitOn[from])) return false;
  const int man = board.squares[from];
  if (me.pieces & gBitOn[to]) {
    // Only castling written king-takes-rook lands on an own man.
    if (!gCastling.anyFile || from != me.kingSquare || move.promotion != 0) return false;
    for (int side = kKingSide; side <= kQueenSide; ++side) {
      if (to == gCastling.rookSquare[me.colour][side] && (me.castling & CastlingBit(side)) &&
          (me.rooks & gBitOn[to]) && !(board.occupied & gCastling.mustBeEmpty[me.colour][side])) {
        return true;
      }
    }
    return false;
  }
  const Bitboard target = gBitOn[to];
  const Bitboard occupied = board.occupied;
  if (man != Pawn) {
    if (move.promotion != 0) return false;
    switch (man) {
      case Knight: return (gKnightAttacks[from] & target) != 0;
      case Bishop: return (BishopAttacks(from, occupied) & target) != 0;
      case Rook: return (RookAttacks(from, occupied) & target) != 0;
      case Queen: return (QueenAttacks(from, occupied) & target) != 0;
      case King: break;
      default: return false;
    }
    if (gKingAttacks[from] & target) return true;
    // Castling as the generator offers it: the right, and the squares between empty.
    if (gCastling.anyFile) return false;
    const int home = me.colour == White ? E1 : E8;
    if (from != home) return false;
    if (to == home + 2) return (me.castling & CastleKingSide) && !(occupied & (gBitOn[home + 1] | gBitOn[home + 2]));
    if (to == home - 2) {
      // The b-file square must be empty too: the king does not cross it, but the rook does.
      return (me.castling & CastleQueenSide) &&
             !(occupied & (gBitOn[home - 1] | gBitOn[home - 2] | gBitOn[home - 3]));
    }
    return false;
  }
  const bool white = me.colour == White;
  const int lastRank = white ? 7 : 0;
  if (RankOf(to) == lastRank ? (move.promotion < Knight || move.promotion > Queen) : move.promotion != 0) {
    return false;
  }
  if (gPawnAttacks[me.colour][from] & target) {
    return (board.side[1].pieces & target) != 0 || to == board.epSquare;
  }
  // A white pawn on 12 may go to 20, or to 28 when 20 is empty as well.
  const int step = white ? 8 : -8;
  if (occupied & target) return false;
  if (to == from + step) return true;
  // The double step from the pawn's own second rank, over an empty square.
  return to == from + 2 * step && RankOf(from) == (white ? 1 : 6) && !(occupied & gBitOn[from + step]);
}

int NextMoves(const GameBoard& board, NextMovesState& state, const KillerMoves* killers, int ply, Move* buffer) {
  switch (state.stage) {
    case 0:
      // The stage advances before the test, so a rejected hash move leads straight to generation
      // within this same call, with nothing pending to remove.
      state.stage = 1;
      // A hash move that cannot be played here is no hash move: on to the captures.
      if (!HashMoveFits(board, state.hashMove)) break;
      buffer[0] = state.hashMove;
      state.hashMovePending = 1;
      return 1;
    case 1:
      break;
    case 2:
      return QuietStage(board, state, killers, ply, buffer);
    default:
      return 0;
  }

  if (state.inCheck) {
    int n = GetOutOfCheckMoves(board, buffer);
    if (state.hashMovePending) n = RemoveMove(buffer, n, state.hashMove, state.hashMovePending);
    state.stage = 3;
    return n;
  }

  // Zero means not generated yet: once the list is used up the stage becomes 2, so control does
  // not come back here.
  if (state.capturesLeft == 0) {
    int n = CaptureMoves(board, buffer);
    if (state.hashMovePending) n = RemoveMove(buffer, n, state.hashMove, state.hashMovePending);
    state.capturesLeft = static_cast<int16_t>(n);
    state.deferredCount = 0;
    state.dropFirst = 0;
    if (n == 0) return QuietStage(board, state, killers, ply, buffer);
  } else {
    state.dropFirst = 1;
  }

  // buffer: [0, capturesLeft) undelivered, then deferredCount held back.
  for (;;) {
    if (state.dropFirst) std::memmove(buffer, buffer + 1, (state.capturesLeft + state.deferredCount) * sizeof(Move));
    Move& candidate = buffer[0];
    --state.capturesLeft;
    bool good;
    if (candidate.promotion) {
      good = candidate.order >= 0;  // under-promotions wait till the end
    } else if (gPieceEstGain[board.squares[candidate.to]] >= gPieceEstGain[board.squares[candidate.from]]) {
      good = true;
    } else {
      // Only a capture of a man worth less than the attacker pays for the exchange test. Its
      // result replaces the sorting key, and zero means the capture does not lose.
      candidate.order = static_cast<int8_t>(IsSEELoss_NoXrays(0, candidate, board));
      good = candidate.order == 0;
    }
    if (good) {
      if (state.capturesLeft == 0) state.stage = 2;
      return 1;
    }
    // The losing capture goes behind everything still kept, while its old copy in slot 0 is
    // dropped on the next pass. With A B C and A losing, A is written to slot 3, and the shift
    // then leaves B C A. This is the extra slot that kMaxMoves allows for.
    buffer[1 + state.capturesLeft + state.deferredCount] = candidate;
    ++state.deferredCount;
    state.dropFirst = 1;
    if (state.capturesLeft == 0) {
      state.stage = 2;
      return QuietStage(board, state, killers, ply, buffer);
    }
  }
}

void ClearKillerMoves(KillerMoves& killers) { std::memset(&killers, 0, sizeof killers); }

void UpdateKillerMoves(KillerMoves& killers, int ply, Move move) {
  if (ply < 0 || ply >= kMaxPly) return;
  // Storing the same squares again would fill both slots with one move and lose the older killer.
  // A move equal to the second killer simply swaps the two.
  if (SameSquares(move, killers.first[ply])) return;
  killers.second[ply] = killers.first[ply];
  killers.first[ply] = move;
}
