// The console's settings, changed only by the human's commands.
#pragma once

// The computer's skill level, 0..24 (the L command).
extern int gLevel;
// 1: the human moves in the positions of even history index, 2: odd (the S command toggles).
extern int gPlayMode;
