#include "NextMoves.h"

#include <algorithm>
#include <cstring>

Move sKillerMove0[kMaxPly];
Move sKillerMove1[kMaxPly];

namespace {

constexpr int8_t kFirstKillerOrder = 126;
constexpr int8_t kSecondKillerOrder = 125;

inline bool SameSquares(Move a, Move b) { return a.from == b.from && a.to == b.to; }

// Removes the first move equal to `target` (from, to, promotion), keeping the order of the rest.
int RemoveMove(Move* list, int count, Move target, uint8_t& pending) {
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

int QuietStage(const GameBoard& board, NextMovesState& state, int ply, Move* buffer) {
  const int deferred = state.deferredCount;
  if (state.dropFirst && deferred) std::memmove(buffer, buffer + 1, deferred * sizeof(Move));
  int quiet = NonCaptureMoves(board, buffer + deferred);
  if (state.hashMovePending) quiet = RemoveMove(buffer + deferred, quiet, state.hashMove, state.hashMovePending);
  const int total = deferred + quiet;
  PutKillersFirstAndBadCapturesLast(buffer, deferred, total, ply);
  state.stage = 3;
  return total;
}

}  // namespace

int PutKillersFirstAndBadCapturesLast(Move* buffer, int deferred, int total, int ply) {
  if (deferred) std::rotate(buffer, buffer + deferred, buffer + total);
  if (ply < 0 || ply >= kMaxPly) return 0;
  const int quiet = total - deferred;
  const int first = PromoteKiller(buffer, 0, quiet, sKillerMove1[ply], kSecondKillerOrder);
  PromoteKiller(buffer, first, quiet, sKillerMove0[ply], kFirstKillerOrder);
  return 0;
}

int NextMoves(const GameBoard& board, NextMovesState& state, int ply, Move* buffer) {
  switch (state.stage) {
    case 0:
      buffer[0] = state.hashMove;
      state.stage = 1;
      state.hashMovePending = 1;
      return 1;
    case 1:
      break;
    case 2:
      return QuietStage(board, state, ply, buffer);
    default:
      return 0;
  }

  if (state.inCheck) {
    int n = GetOutOfCheckMoves(board, buffer);
    if (state.hashMovePending) n = RemoveMove(buffer, n, state.hashMove, state.hashMovePending);
    state.stage = 3;
    return n;
  }

  if (state.capturesLeft == 0) {
    int n = CaptureMoves(board, buffer);
    if (state.hashMovePending) n = RemoveMove(buffer, n, state.hashMove, state.hashMovePending);
    state.capturesLeft = static_cast<int16_t>(n);
    state.deferredCount = 0;
    state.dropFirst = 0;
    if (n == 0) return QuietStage(board, state, ply, buffer);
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
      candidate.order = static_cast<int8_t>(IsSEELoss_NoXrays(0, candidate, board));
      good = candidate.order == 0;
    }
    if (good) {
      if (state.capturesLeft == 0) state.stage = 2;
      return 1;
    }
    buffer[1 + state.capturesLeft + state.deferredCount] = candidate;
    ++state.deferredCount;
    state.dropFirst = 1;
    if (state.capturesLeft == 0) {
      state.stage = 2;
      return QuietStage(board, state, ply, buffer);
    }
  }
}

void ClearKillerMoves() {
  std::memset(sKillerMove0, 0, sizeof sKillerMove0);
  std::memset(sKillerMove1, 0, sizeof sKillerMove1);
}

void UpdateKillerMoves(int ply, Move move) {
  if (ply < 0 || ply >= kMaxPly) return;
  if (SameSquares(move, sKillerMove0[ply])) return;
  sKillerMove1[ply] = sKillerMove0[ply];
  sKillerMove0[ply] = move;
}
