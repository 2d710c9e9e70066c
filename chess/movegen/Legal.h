// List-level legality for the console and the root: one move, or all of them.
#pragma once

#include "Board.h"
#include "MoveGen.h"

// 1 when `move` (from, to and promotion) is a legal move of side[0] in `board`, else 0.
int IsValidLegalMove(const GameBoard& board, Move move);
// The legal moves of side[0] in the order NextMoves supplies them at ply 0,
// each with the `order` byte the supply left. `list` has kMaxMoves room.
// Returns 0 in mate and stalemate.
int LegalMoves(const GameBoard& board, Move* list);
