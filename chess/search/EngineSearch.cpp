#include "EngineSearch.h"

#include "DeadDraws.h"
#include "EngineHistory.h"
#include "EngineRules.h"
#include "Exchange.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "Quiescence.h"
#include "RootSearch.h"
#include "SearchThread.h"
#include "StaticEvaluation.h"
#include "TranspositionTable.h"

namespace {

EngineHistory sMainHistory;

// The man on `square` with the colour of the side to move.
inline int MoverPiece(const GameBoard& board, int square) { return board.side[0].colour * 8 + board.squares[square]; }

inline bool IsQuietMove(const GameBoard& board, Move move) {
  return board.squares[move.to] == Empty && move.promotion == 0;
}

int QuietHistory(const EngineHistory& history, const EngineStackEntry* ss, const GameBoard& board, Move move) {
  const int piece = MoverPiece(board, move.from);
  return history.quiet[board.side[0].colour][move.from][move.to] + (*ss[-1].continuation)[piece][move.to] +
         (*ss[-2].continuation)[piece][move.to];
}

void UpdateQuietHistory(EngineHistory& history, EngineStackEntry* ss, const GameBoard& board, Move move, int bonus) {
  const int piece = MoverPiece(board, move.from);
  UpdateHistoryEntry(history.quiet[board.side[0].colour][move.from][move.to], bonus);
  UpdateHistoryEntry((*ss[-1].continuation)[piece][move.to], bonus);
  UpdateHistoryEntry((*ss[-2].continuation)[piece][move.to], bonus);
}

// The quiet part of a batch, behind its killers, by history: the counter move
// to the opponent's last move first, then the rest by their histories, stably.
void OrderQuietMoves(const EngineHistory& history, const EngineStackEntry* ss, const GameBoard& board,
                     const KillerMoves& killers, int ply, Move counter, Move* moves, int count) {
  int first = 0;
  while (first < count && first < 2 &&
         (SameMove(moves[first], killers.first[ply]) || SameMove(moves[first], killers.second[ply]))) {
    ++first;
  }
  int keys[kMaxMoves];
  for (int i = first; i < count; ++i) {
    keys[i] = SameMove(moves[i], counter) ? 1 << 20 : QuietHistory(history, ss, board, moves[i]);
  }
  for (int i = first + 1; i < count; ++i) {
    const Move move = moves[i];
    const int key = keys[i];
    int j = i;
    while (j > first && keys[j - 1] < key) {
      moves[j] = moves[j - 1];
      keys[j] = keys[j - 1];
      --j;
    }
    moves[j] = move;
    keys[j] = key;
  }
}

}  // namespace

void UseEngineSearch() {
  FillReductionTable();
  SetNodeSearch(EngineSearch);
  gMainSearchThread.history = &sMainHistory;
}

int EngineSearch(SearchThread& thread, bool isPV, const GameBoard& board, int depth, bool nullAllowed, int alpha,
                 int beta, int ply, PrincipalVariation& pv) {
  pv.count = 0;
  if (thread.budgetSpent) return alpha;
  CountVisit(thread, ply);
  if (board.halfMoveClock > 99) return 0;
  if (EarlierOccurrences(board, 1) > 0) return 0;  // one earlier occurrence is a draw
  if (IsDeadDraw(board)) return 0;                  // and so is a position no side can win
  if (depth < 1 || ply >= 63) return EngineQuiescenceSearch(thread, board, kQuiescenceBudget, alpha, beta, ply);

  const uint64_t key = board.hashKey;
  if (EnterInteriorNode(thread, key, ply, alpha, beta)) return alpha;

  EngineHistory& history = *thread.history;
  EngineStackEntry* const ss = &history.stack[ply + kEngineStackOffset];

  // A singular test searches this node again without its table move: it
  // takes nothing from the table and leaves nothing in it.
  const Move excluded = ss->excluded;
  const bool excluding = excluded.from != NoSquare;

  TTProbe probe = {false, false, 0, kNoMove, BoundNone, 0};
  if (!excluding) LookupInHashTable(key, depth, alpha, beta, ply, probe);
  if (probe.usable && !isPV) return probe.score;
  const Move hashMove = probe.found ? probe.move : kNoMove;
  const bool hasHashMove = hashMove.from != NoSquare;

  // The distance tables are never asked here: win/draw/loss only, right after a capture or pawn move.
  if (!excluding && sTablebases.men != 0 && board.halfMoveClock == 0 && depth >= sTablebases.probeDepth) {
    int score = 0;
    if (ProbeTablebases(thread, board, alpha, beta, ply, score)) return score;
  }

  const bool inCheck = KingInCheck(board);
  int d = inCheck ? depth + 1 : depth;

  // Every node out of check knows its static evaluation: the pruning below
  // and the look two plies back ("improving") both read it.
  const int staticEval = inCheck ? kNoEval : EngineStaticEvaluation(thread, board, ply, alpha, beta);
  ss->staticEval = staticEval;
  const bool improving = !inCheck && ss[-2].staticEval != kNoEval && staticEval > ss[-2].staticEval;
  const bool hasPieces = board.side[0].material > 0;

  // Reverse futility: a position this far above beta at a shallow depth
  // is not expected to fall below it. Never on the principal variation,
  // never near a mate or a table result.
  if (!isPV && !inCheck && !excluding && hasPieces && ReverseFutilityPrunes(d, staticEval, beta, improving)) {
    return staticEval;
  }

  if (nullAllowed && !inCheck && !isPV && !excluding && d >= 2 && hasPieces) {
    if (staticEval >= beta && !IsDecisive(beta)) {
      GameBoard child;
      MakeNullMove(board, child);
      ss->move = kNoMove;
      ss->continuation = &history.continuation[0][0];
      PrincipalVariation scratch;
      const int r = NullMoveReduction(d, staticEval, beta);
      int v = -EngineSearch(thread, false, child, d - r, false, -beta, -beta + 1, ply + 1, scratch);
      // Neither a mate nor a table win behind a passed move is trusted.
      if (v >= beta) return v > kTablebaseWinBound ? beta : v;
    }
  }

  // Without a table move a deep node is searched a ply shallower: it is
  // rarely where the line is decided, and the next visit finds a move in the table.
  if (!hasHashMove && !excluding && d >= 4) --d;

  // Singular extension: when the table move is the only one that holds the
  // table's score (every other move, searched at half depth, stays below a
  // margin under it), it is searched a ply deeper. When even without it the
  // node beats beta by that margin, more than one move cuts off here.
  int hashExtension = 0;
  if (hasHashMove && !excluding && d >= kSingularDepth && ply <= 2 * (thread.lastIterationDepth + 1) &&
      probe.found && (probe.bound & BoundLower) && probe.depth >= d - 3 && !IsDecisive(probe.score)) {
    const int singularBeta = SingularBeta(probe.score, d);
    ss->excluded = hashMove;
    PrincipalVariation scratch;
    const int v =
        EngineSearch(thread, false, board, SingularSearchDepth(d), false, singularBeta - 1, singularBeta, ply, scratch);
    ss->excluded = kNoMove;
    if (SearchAborted()) return alpha;
    if (v < singularBeta) {
      hashExtension = 1;
    } else if (singularBeta >= beta) {
      return singularBeta;
    }
  }

  NextMovesState state;
  StartNextMoves(state, hashMove, inCheck);
  Move buffer[kMaxMoves];
  int searched = 0;
  PrincipalVariation childPV;
  // The reply the opponent's last move has met best before (none after a null move or at the root).
  const Move previous = ss[-1].move;
  Move* const counterSlot =
      previous.from != NoSquare ? &history.counter[board.side[1].colour * 8 + board.squares[previous.to]][previous.to]
                                : nullptr;
  const Move counter = counterSlot != nullptr ? *counterSlot : kNoMove;
  Move quietsTried[kMaxMoves];
  int quietCount = 0;

  for (;;) {
    int n = NextMoves(board, state, &thread.killers, ply, buffer);
    if (n == 0) break;
    const int stage = state.stage;
    if (stage == 3 && !inCheck) {
      OrderQuietMoves(history, ss, board, thread.killers, ply, counter, buffer, n - state.deferredCount);
    }
    for (int i = 0; i < n; ++i) {
      const Move move = buffer[i];
      if (excluding && SameMove(move, excluded)) continue;
      const bool quiet = IsQuietMove(board, move);
      // Shallow pruning, once one move has kept the node from a mate: the
      // late quiet moves (more of them when improving), quiet moves that
      // cannot lift a hopeless evaluation to alpha, and moves that lose
      // material on their square.
      const bool mayPrune = !isPV && !inCheck && searched >= 1 && alpha > -kDecisiveBound && hasPieces && stage == 3;
      if (mayPrune && quiet && d <= kLateMovePruningDepth && quietCount >= LateMoveQuietLimit(d, improving)) continue;
      GameBoard child = board;
      child.parent = &board;
      if (!MakeMove(child, move)) continue;
      SwapSides(child);
      const bool givesCheck = KingInCheck(child);
      // A check is never pruned by its material: it may be a mate.
      if (mayPrune && !givesCheck) {
        if (quiet) {
          if (!IsPromotedKiller(move) && FutilityPrunes(d, staticEval, alpha)) continue;
          if (d <= kQuietExchangeDepth && SEEGain_WithXrays(move, board) < QuietExchangeFloor(d)) continue;
        } else if (d <= kCaptureExchangeDepth && SEEGain_WithXrays(move, board) < CaptureExchangeFloor(d)) {
          continue;
        }
      }
      ss->move = move;
      ss->continuation = &history.continuation[MoverPiece(board, move.from)][move.to];
      const int newDepth = d - 1 + (SameMove(move, hashMove) ? hashExtension : 0);
      int v = 0;
      if (isPV && searched == 0) {
        v = -EngineSearch(thread, true, child, newDepth, true, -beta, -alpha, ply + 1, childPV);
      } else {
        bool finished = false;
        if (d >= 3 && searched >= 1 && quiet && !inCheck) {
          const int r = QuietMoveReduction(QuietMoveFacts{d, searched + 1, newDepth,
                                                          QuietHistory(history, ss, board, move), isPV,
                                                          IsPromotedKiller(move) || SameMove(move, counter),
                                                          givesCheck, IsPawnToSecondOrSeventhRank(board, move)});
          if (r > 0) {
            v = -EngineSearch(thread, false, child, newDepth - r, true, -alpha - 1, -alpha, ply + 1, childPV);
            finished = v <= alpha;
          }
        }
        if (!finished) {
          v = -EngineSearch(thread, false, child, newDepth, true, -alpha - 1, -alpha, ply + 1, childPV);
          if (isPV && v > alpha && v < beta) {
            v = -EngineSearch(thread, true, child, newDepth, true, -beta, -alpha, ply + 1, childPV);
          }
        }
      }
      if (SearchAborted()) return alpha;
      ++searched;
      if (v > alpha) {
        SetPVFromChild(pv, move, childPV);
        if (v >= beta) {
          if (!inCheck && quiet) {
            UpdateKillerMoves(thread.killers, ply, move);
            const int bonus = HistoryBonus(d);
            UpdateQuietHistory(history, ss, board, move, bonus);
            for (int k = 0; k < quietCount; ++k) UpdateQuietHistory(history, ss, board, quietsTried[k], -bonus);
            if (counterSlot != nullptr) *counterSlot = move;
          }
          if (!excluding) SaveInHashTable(key, move, v, d, ply, BoundLower);
          return v;
        }
        alpha = v;
      }
      if (quiet) quietsTried[quietCount++] = move;
    }
  }

  if (excluding) return alpha;  // no other move: the table move is singular
  return LeaveInteriorNode(key, pv, hashMove, searched, inCheck, alpha, d, ply);
}
