// Positions that no side can win by force, whatever the moves: quenlark-uci's
// search scores them 0 at every node, as it scores a repetition. The console's
// search and the classic evaluation keep their own rules.
#pragma once

#include "Board.h"

// b1, d1 ... : the squares a light-squared bishop can stand on.
constexpr Bitboard kLightSquares = 0x55AA55AA55AA55AAull;

// King against king with at most one minor piece; two knights against a bare
// king, unless a knight gives check (only a check can be a mate, and the
// search then sees it); bishops alone, all on squares of one colour, any
// number of them on either side.
bool IsDeadDraw(const GameBoard& board);
