// Negamax alpha-beta search with the hash table; the side to move owns `me`.
// Columns are tried in the fixed order 0 to 6.
#pragma once

#include <cstdint>

#include "Cells.h"

int64_t Search(CellSet me, CellSet opp, uint64_t key, int64_t alpha, int64_t beta, int depth, int ply);

// Nodes visited by Search since the last reset (every call counts one).
uint64_t SearchNodeCount();
void ResetSearchNodeCount();
