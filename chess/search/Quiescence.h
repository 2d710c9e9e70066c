// The quiescence search: captures at the leaves of the main search, so that
// the static evaluation is only trusted in quiet positions.
#pragma once

#include "Board.h"

// qdepth is the remaining budget (27 from the main search); checks are
// answered only at budgets 27 and 25, where the entering side is to move.
int QuiescenceSearch(const GameBoard& board, int qdepth, int alpha, int beta, int ply);
