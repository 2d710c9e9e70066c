// Leaf counts of the move tree, made exactly as the search makes positions:
// copy, link, MakeMove, SwapSides for every accepted move; no counting shortcut.
#pragma once

#include <cstdint>

#include "Board.h"

// The pseudo-legal moves the search would consider: the evasions in check,
// otherwise the captures then the quiet moves. `list` has kMaxMoves room.
int GeneratePseudoLegalMoves(const GameBoard& board, Move* list);
// Positions `depth` plies below `board` (1 for depth 0).
uint64_t PerftCount(const GameBoard& board, int depth);
