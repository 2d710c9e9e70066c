#include "Perft.h"

#include "MakeMove.h"
#include "MoveGen.h"

int GeneratePseudoLegalMoves(const GameBoard& board, Move* list) {
  if (KingInCheck(board)) return GetOutOfCheckMoves(board, list);
  const int n = CaptureMoves(board, list);
  return n + NonCaptureMoves(board, list + n);
}

namespace {

// A leaf is counted without being read, so the optimiser would drop its hand-over
// to the other side as dead stores; this keeps every leaf record really made.
inline void KeepRecord(const GameBoard& board) { asm volatile("" : : "m"(board)); }

}  // namespace

// Flattened: MakeMove, SwapSides and the attack test inlined into the counting loop.
[[gnu::flatten]] uint64_t PerftCount(const GameBoard& board, int depth) {
  if (depth <= 0) return 1;
  Move list[kMaxMoves];
  const int n = GeneratePseudoLegalMoves(board, list);
  GameBoard child;
  uint64_t count = 0;
  if (depth == 1) {
    for (int i = 0; i < n; ++i) {
      count += MakeChild(board, list[i], child);
      KeepRecord(child);
    }
    return count;
  }
  for (int i = 0; i < n; ++i) {
    if (MakeChild(board, list[i], child)) count += PerftCount(child, depth - 1);
  }
  return count;
}
