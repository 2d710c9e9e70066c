// Static exchange evaluation on a capture's target square, in gPieceEstGain units.
#pragma once

#include "Board.h"

// -1 when the capture is judged to fall below `threshold`, else 0. Cheap: the
// attackers are taken once from the current occupancy, nothing uncovered is added.
int IsSEELoss_NoXrays(int threshold, Move move, const GameBoard& board);
// The material balance of the whole exchange for the side making `move`,
// with men uncovered behind each capturer joining in (swap list).
int SEEGain_WithXrays(Move move, const GameBoard& board);
