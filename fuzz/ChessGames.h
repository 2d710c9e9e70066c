// Positions for the chess fuzz targets: random games from the start position
// (or from a few fixed positions) chosen by the input's first bytes.
#pragma once

#include <cstdint>

#include "Board.h"

constexpr int kFuzzHistorySize = 600;

// Fixed positions that reach rare dialogues (the bishop/pawn capture question).
extern const char* const kFuzzSpecialPositions[];
extern const int kFuzzSpecialPositionCount;

// Sets up `fen` in history[0] and plays up to `plies` random legal moves chosen by
// `seed`, each position linked to the one before. Stops early at mate or
// stalemate. Returns the index of the last position.
int PlayRandomGame(const char* fen, uint64_t seed, int plies, GameBoard* history, int capacity);
