// quenlark-uci's own search below the root. It shares the move supply, the
// table, quiescence and the thread record with the console's Search but
// keeps rules of its own, free to grow: histories of the moves that worked,
// reductions and pruning that scale with depth and move number, extensions.
// The console never calls it; the engine puts it in place with
// UseEngineSearch before its first search.
#pragma once

#include "Board.h"
#include "Search.h"

struct SearchThread;

// The node search (the root's NodeSearchFunction); `nullAllowed` false
// right after a null move.
int EngineSearch(SearchThread& thread, bool isPV, const GameBoard& board, int depth, bool nullAllowed, int alpha,
                 int beta, int ply, PrincipalVariation& pv);

// Makes the root search call EngineSearch and gives the main thread's record
// its histories (helpers have theirs from the start).
void UseEngineSearch();
