// Static evaluation for the side owning `me`: open lines are counted, a line
// of three that can be completed at once is a win next move.
#pragma once

#include <cstdint>

#include "Cells.h"

// 999 - ply when me can complete a line now; otherwise, over the lines free of
// the other side's discs, +2 per three and +1 per two of me's discs, and the
// same subtracted for the other side's lines free of me's discs.
int64_t Evaluate(CellSet me, CellSet opp, int ply);
