#include "Legal.h"

#include "MakeMove.h"
#include "NextMoves.h"

int IsValidLegalMove(const GameBoard& board, Move move) {
  Move list[kMaxMoves];
  int n;
  if (KingInCheck(board)) {
    n = GetOutOfCheckMoves(board, list);
  } else {
    n = CaptureMoves(board, list);
    n += NonCaptureMoves(board, list + n);
  }
  // The promotion byte must match too: MakeMove trusts it, and a stray one
  // would turn a pawn into a piece off the last rank (or leave one on it).
  for (int i = 0; i < n; ++i) {
    if (SameMove(list[i], move)) {
      GameBoard scratch;
      return MakeChild(board, move, scratch) ? 1 : 0;
    }
  }
  return 0;
}

int LegalMoves(const GameBoard& board, Move* list) {
  NextMovesState state;
  StartNextMoves(state, kNoMove, KingInCheck(board));
  Move buffer[kMaxMoves];
  GameBoard scratch;
  int count = 0;
  for (;;) {
    const int n = NextMoves(board, state, nullptr, 0, buffer);
    if (n == 0) return count;
    for (int i = 0; i < n; ++i) {
      scratch = board;
      scratch.parent = &board;
      if (MakeMove(scratch, buffer[i])) list[count++] = buffer[i];
    }
  }
}
