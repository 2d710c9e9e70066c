// Piece letters for move notation.
#pragma once

#include "Board.h"

// 'P', 'N', 'B', 'R', 'Q' or 'K' for the man on `square` whatever its colour; ' ' when empty.
char PieceSymbolASCII(int square, const GameBoard& board);
