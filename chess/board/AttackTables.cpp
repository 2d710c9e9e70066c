/*
 * Fills the tables that map squares to bitboards, and the magic tables that give slider attacks
 * for an occupancy. The interpose and magic steps read the bit, rank, file and ray masks, so
 * InitGlobalBitMasks and InitRayMasks must run first, and StoreMagicMultipliers must succeed
 * before the magic steps. SlidingAttacks derives attack sets from the rays, both for the magic
 * slots and for the slow lookups.
 */
#include "AttackTables.h"

#include <cstdlib>
#include <cstring>

Bitboard gBitOn[65];
Bitboard gBitsForRank[8];
Bitboard gBitsForFile[8];
Bitboard gFileBitsExceptMe[64];
Bitboard gRayN[64], gRayNE[64], gRayE[64], gRaySE[64];
Bitboard gRayS[64], gRaySW[64], gRayW[64], gRayNW[64];
Bitboard gNonEdgeSquares;
Bitboard gInterposeSqs[64][64];
Bitboard gKnightAttacks[64];
Bitboard gKingAttacks[64];
Bitboard gPawnAttacks[2][64];
uint8_t gChebyshevDistance[64][64];
MagicEntry gBMagic[64];
MagicEntry gRMagic[64];
// The index is the top 64 - 55 = 9 bits of the product, hence 512 slots; for rooks 64 - 52 = 12
// bits give 4096. Shift and array size must change together.
Bitboard gBMagicAttacks[64][512];
Bitboard gRMagicAttacks[64][4096];
Bitboard gKnightHomeSquares[2];
Bitboard gBishopHomeSquares[2];
uint8_t gQueenHomeSquare[2];

namespace {

// A ray table with the side its nearest square lies on: N, NE, E, NW grow
// upwards (nearest = lowest bit), S, SW, W, SE downwards (nearest = highest).
struct Ray {
  Bitboard* table;
  bool nearestIsLowest;
};

const Ray kBishopRays[4] = {{gRayNE, true}, {gRayNW, true}, {gRaySE, false}, {gRaySW, false}};
const Ray kRookRays[4] = {{gRayN, true}, {gRayE, true}, {gRayS, false}, {gRayW, false}};

Bitboard SlidingAttacks(const Ray rays[4], int square, Bitboard occupied) {
  Bitboard attacks = 0;
  for (int d = 0; d < 4; ++d) {
    Bitboard ray = rays[d].table[square];
    Bitboard blockers = occupied & ray;
    if (blockers == 0) {
      attacks |= ray;
    } else {
      int nearest = rays[d].nearestIsLowest ? LowestSquare(blockers) : HighestSquare(blockers);
      // The ray beyond the nearest blocker is part of the whole ray, so XOR cuts it off and keeps
      // the blocker: a rook on a1 with a man on d1 gets b1-h1 ^ e1-h1 = b1, c1, d1.
      attacks |= ray ^ rays[d].table[nearest];
    }
  }
  return attacks;
}

// Every subset of the mask, the empty one first, stored at its magic index.
void FillMagicSlots(const Ray rays[4], int square, const MagicEntry& magic, Bitboard* slots, int shift) {
  Bitboard occ = 0;
  do {
    // Subsets may share a slot only if their attacks are equal, because a later one overwrites an
    // earlier one without a check.
    slots[(occ * magic.multiplier) >> shift] = SlidingAttacks(rays, square, occ);
    // The subtraction borrows through the bits outside the mask, so it steps to the next subset:
    // mask 101 gives 000, 001, 100, 101, then 000 again, which ends the loop.
    occ = (occ - magic.mask) & magic.mask;
  } while (occ != 0);
}

Bitboard StepRay(int square, int fileStep, int rankStep) {
  Bitboard ray = 0;
  int file = FileOf(square) + fileStep;
  int rank = RankOf(square) + rankStep;
  // File and rank are bounded separately because adding to the square number alone would wrap from
  // h1 to a2.
  while (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
    ray |= 1ULL << (rank * 8 + file);
    file += fileStep;
    rank += rankStep;
  }
  return ray;
}

Bitboard OnBoard(int rank, int file) {
  return rank >= 0 && rank < 8 && file >= 0 && file < 8 ? 1ULL << (rank * 8 + file) : 0;
}

}  // namespace

// Items are stored as they are parsed, so after a false return the entries before the bad item are
// already overwritten.
bool StoreMagicMultipliers(const char* const items[128]) {
  for (int i = 0; i < 128; ++i) {
    const char* text = items[i];
    if (text == nullptr || text[0] != '0' || text[1] != 'x') return false;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text + 2, &end, 16);
    if (end == text + 2 || std::strcmp(end, "ULL") != 0) return false;
    (i < 64 ? gBMagic[i] : gRMagic[i - 64]).multiplier = value;
  }
  return true;
}

void InitGlobalBitMasks() {
  for (int s = 0; s < 64; ++s) gBitOn[s] = 1ULL << s;
  // NoSquare gets an empty mask, so testing it against a bitboard finds nothing.
  gBitOn[NoSquare] = 0;
  for (int r = 0; r < 8; ++r) gBitsForRank[r] = 0xFFULL << (8 * r);
  for (int f = 0; f < 8; ++f) gBitsForFile[f] = 0x0101010101010101ULL << f;
  for (int s = 0; s < 64; ++s) gFileBitsExceptMe[s] = gBitsForFile[FileOf(s)] & ~gBitOn[s];
}

void InitRayMasks() {
  gNonEdgeSquares = 0;
  for (int s = 0; s < 64; ++s) {
    gRayN[s] = StepRay(s, 0, 1);
    gRayNE[s] = StepRay(s, 1, 1);
    gRayE[s] = StepRay(s, 1, 0);
    gRaySE[s] = StepRay(s, 1, -1);
    gRayS[s] = StepRay(s, 0, -1);
    gRaySW[s] = StepRay(s, -1, -1);
    gRayW[s] = StepRay(s, -1, 0);
    gRayNW[s] = StepRay(s, -1, 1);
    int f = FileOf(s), r = RankOf(s);
    if (f >= 1 && f <= 6 && r >= 1 && r <= 6) gNonEdgeSquares |= 1ULL << s;
  }
}

void InitInterposeSquares() {
  Bitboard* const rays[8] = {gRayN, gRayNE, gRayE, gRaySE, gRayS, gRaySW, gRayW, gRayNW};
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      gInterposeSqs[a][b] = 0;
      for (Bitboard* ray : rays) {
        // Both rays run the same way, so XOR leaves the squares after b up to a, and a is then
        // removed. For b = a1 and a = d1 that is b1, c1. Neighbouring, equal or unaligned squares
        // keep 0.
        if (ray[b] & gBitOn[a]) gInterposeSqs[a][b] = (ray[b] ^ ray[a]) & ~gBitOn[a];
      }
    }
  }
}

void InitChebyshevDistance() {
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      // The larger difference counts, since a diagonal step covers a file and a rank at once: a1
      // to c6 is max(2, 5) = 5.
      int df = std::abs(FileOf(a) - FileOf(b));
      int dr = std::abs(RankOf(a) - RankOf(b));
      gChebyshevDistance[a][b] = static_cast<uint8_t>(df > dr ? df : dr);
    }
  }
}

void InitHomeSquares() {
  gKnightHomeSquares[Black] = 0x4200000000000000ULL;
  gKnightHomeSquares[White] = 0x42ULL;
  gBishopHomeSquares[Black] = 0x2400000000000000ULL;
  gBishopHomeSquares[White] = 0x24ULL;
  gQueenHomeSquare[Black] = D8;
  gQueenHomeSquare[White] = D1;
}

// Only adds bits to `entry`, so the caller must clear it first.
void InitKnightAttacksForRankAndFile(int rank, int file, Bitboard& entry) {
  static const int kSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (const auto& step : kSteps) entry |= OnBoard(rank + step[0], file + step[1]);
}

void InitNonSliderAttacks() {
  for (int s = 0; s < 64; ++s) {
    int r = RankOf(s), f = FileOf(s);
    gKnightAttacks[s] = 0;
    InitKnightAttacksForRankAndFile(r, f, gKnightAttacks[s]);
    gKingAttacks[s] = 0;
    for (int dr = -1; dr <= 1; ++dr)
      for (int df = -1; df <= 1; ++df)
        if (dr != 0 || df != 0) gKingAttacks[s] |= OnBoard(r + dr, f + df);
    gPawnAttacks[White][s] = r == 7 ? 0 : OnBoard(r + 1, f - 1) | OnBoard(r + 1, f + 1);
    gPawnAttacks[Black][s] = r == 0 ? 0 : OnBoard(r - 1, f - 1) | OnBoard(r - 1, f + 1);
  }
}

// A blocker on the edge hides nothing behind it, so edge squares are left out. This keeps the mask
// within 9 bits, as on d4.
Bitboard BishopMagicMask(int square) {
  return (gRayNE[square] | gRayNW[square] | gRaySE[square] | gRaySW[square]) & gNonEdgeSquares;
}

// Each ray drops only its own last square, because a rook on an edge still needs the blockers
// along that edge. From a1 this leaves a2-a7 and b1-g1, 12 bits.
Bitboard RookMagicMask(int square) {
  const Bitboard notRank8 = ~gBitsForRank[7], notRank1 = ~gBitsForRank[0];
  const Bitboard notFileH = ~gBitsForFile[7], notFileA = ~gBitsForFile[0];
  return (gRayN[square] & notRank8) | (gRayS[square] & notRank1) | (gRayE[square] & notFileH) |
         (gRayW[square] & notFileA);
}

Bitboard SlowBishopAttacks(int square, Bitboard occupied) {
  return SlidingAttacks(kBishopRays, square, occupied);
}

Bitboard SlowRookAttacks(int square, Bitboard occupied) {
  return SlidingAttacks(kRookRays, square, occupied);
}

void InitBishopMagicAttacks() {
  for (int s = 0; s < 64; ++s) {
    // The mask must be set before the fill, which enumerates its subsets.
    gBMagic[s].mask = BishopMagicMask(s);
    FillMagicSlots(kBishopRays, s, gBMagic[s], gBMagicAttacks[s], kBishopMagicShift);
  }
}

void InitRookMagicAttacks() {
  for (int s = 0; s < 64; ++s) {
    gRMagic[s].mask = RookMagicMask(s);
    FillMagicSlots(kRookRays, s, gRMagic[s], gRMagicAttacks[s], kRookMagicShift);
  }
}
