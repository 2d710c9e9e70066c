// Precomputed geometry: single-square masks, rays, interpose squares, the
// attack sets of knights, kings and pawns, king distance, and the magic
// tables for sliding pieces. Filled once at start-up, read-only afterwards.
#pragma once

#include "Board.h"

struct MagicEntry {
  Bitboard mask;
  uint64_t multiplier;
};

constexpr int kBishopMagicShift = 55;
constexpr int kRookMagicShift = 52;

extern Bitboard gBitOn[65];
extern Bitboard gBitsForRank[8];
extern Bitboard gBitsForFile[8];
extern Bitboard gFileBitsExceptMe[64];
extern Bitboard gRayN[64], gRayNE[64], gRayE[64], gRaySE[64];
extern Bitboard gRayS[64], gRaySW[64], gRayW[64], gRayNW[64];
extern Bitboard gNonEdgeSquares;
extern Bitboard gInterposeSqs[64][64];
extern Bitboard gKnightAttacks[64];
extern Bitboard gKingAttacks[64];
extern Bitboard gPawnAttacks[2][64];
extern uint8_t gChebyshevDistance[64][64];
extern MagicEntry gBMagic[64];
extern MagicEntry gRMagic[64];
extern Bitboard gBMagicAttacks[64][512];
extern Bitboard gRMagicAttacks[64][4096];
extern Bitboard gKnightHomeSquares[2];
extern Bitboard gBishopHomeSquares[2];
extern uint8_t gQueenHomeSquare[2];

inline Bitboard BishopAttacks(int square, Bitboard occupied) {
  const MagicEntry& m = gBMagic[square];
  return gBMagicAttacks[square][((occupied & m.mask) * m.multiplier) >> kBishopMagicShift];
}

inline Bitboard RookAttacks(int square, Bitboard occupied) {
  const MagicEntry& m = gRMagic[square];
  return gRMagicAttacks[square][((occupied & m.mask) * m.multiplier) >> kRookMagicShift];
}

inline Bitboard QueenAttacks(int square, Bitboard occupied) {
  return BishopAttacks(square, occupied) | RookAttacks(square, occupied);
}

// The 128 multipliers as the data list writes them ("0xa030003200922501ULL"):
// bishops for squares 0..63, then rooks. False when an item is not such a number.
bool StoreMagicMultipliers(const char* const items[128]);

void InitGlobalBitMasks();
void InitRayMasks();
void InitInterposeSquares();
void InitChebyshevDistance();
void InitHomeSquares();
void InitKnightAttacksForRankAndFile(int rank, int file, Bitboard& entry);
void InitNonSliderAttacks();
void InitBishopMagicAttacks();
void InitRookMagicAttacks();

// Masks of the relevant occupancy, for the multiplier finder and its checks.
Bitboard BishopMagicMask(int square);
Bitboard RookMagicMask(int square);
// Attack set by walking the rays against `occupied` (no magic), nearest blocker included.
Bitboard SlowBishopAttacks(int square, Bitboard occupied);
Bitboard SlowRookAttacks(int square, Bitboard occupied);
