// The computer's choice of move: iterative deepening over the root moves,
// the best so far searched first.
#pragma once

#include <cstdint>

#include "Cells.h"

constexpr int64_t kRootMinusInfinity = -2000;

// Returns the score for me and stores the chosen cell in move ('?' when there is none).
// Depth d of the deepening searches each root move with Search of depth d.
int64_t GetComputerMove(CellSet me, CellSet opp, uint64_t key, int maxDepth, uint8_t& move);
