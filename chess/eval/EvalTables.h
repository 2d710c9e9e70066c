// Evaluation tables loaded from the data list.
#pragma once

#include <cstdint>

extern int8_t gKingSquareValue[2][64];
extern int8_t gKingEndgameSquareValue[64];
extern int8_t gPawnSquareValue[2][64];
extern int8_t gPassedPawnSquareValue[2][64];
extern uint8_t gWhiteSquares[64];

// The 64 light-square flags then the eight blocks (knight, bishop, rook, queen,
// king, king endgame, pawn, passed pawn), each rank 8 first: loaded into White's
// tables, mirrored for Black, the endgame king lowered by 25, every block value
// scaled by 80/100. False when an item is not an integer.
bool LoadEvaluationTables(const char* const items[576]);
