// The quiescence search: captures at the leaves of the main search, so that
// the static evaluation is only trusted in quiet positions.
#pragma once

#include "Board.h"

struct SearchThread;

// qdepth is the remaining budget (27 from the main search); checks are
// answered only at budgets 27 and 25, where the entering side is to move.
// `thread` is the record of the search it belongs to.
int QuiescenceSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply);

// The same search for quenlark-uci's own search, with the engine's static
// evaluation (the drawish endings scaled) and its dead draws scored 0.
int EngineQuiescenceSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply);
