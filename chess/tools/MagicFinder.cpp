// Finds magic multipliers for the fixed shifts (55 for bishops, 52 for rooks)
// and prints them as the data list's first 128 items. The eight values the
// program has always used are kept; the rest come from a fixed seed, so a
// run regenerates chess/book/DataMagics.inc exactly.
//
//   quenlark-magics > chess/book/DataMagics.inc
#include <cstdint>
#include <cstdio>
#include <vector>

#include "AttackTables.h"

namespace {

struct Known {
  int item;
  uint64_t multiplier;
};
const Known kKept[] = {
    {0, 0xA030003200922501ULL},  {7, 0x20808008200422ULL},   {27, 0x8004010010100408ULL},
    {63, 0x14005840B4004080ULL}, {64, 0x800010A0400D80ULL},  {71, 0x8009C030800100ULL},
    {91, 0x42084018040002ULL},   {127, 0x21824C0043810522ULL},
};

uint64_t sState = 0x9E3779B97F4A7C15ULL;
uint64_t NextRandom() {  // xorshift64*: deterministic across platforms
  sState ^= sState >> 12;
  sState ^= sState << 25;
  sState ^= sState >> 27;
  return sState * 2685821657736338717ULL;
}

// Valid: subsets whose attack sets differ never share an index.
bool IsValid(bool bishop, int square, uint64_t multiplier) {
  Bitboard mask = bishop ? BishopMagicMask(square) : RookMagicMask(square);
  int shift = bishop ? kBishopMagicShift : kRookMagicShift;
  static std::vector<Bitboard> slot(4096);
  static std::vector<uint32_t> stamp(4096, 0);
  static uint32_t epoch = 0;
  ++epoch;
  Bitboard occ = 0;
  do {
    Bitboard attacks = bishop ? SlowBishopAttacks(square, occ) : SlowRookAttacks(square, occ);
    uint64_t index = (occ * multiplier) >> shift;
    if (stamp[index] != epoch) {
      stamp[index] = epoch;
      slot[index] = attacks;
    } else if (slot[index] != attacks) {
      return false;
    }
    occ = (occ - mask) & mask;
  } while (occ != 0);
  return true;
}

}  // namespace

int main() {
  InitGlobalBitMasks();
  InitRayMasks();
  for (int item = 0; item < 128; ++item) {
    bool bishop = item < 64;
    int square = item & 63;
    uint64_t multiplier = 0;
    bool kept = false;
    for (const Known& k : kKept) {
      if (k.item == item) {
        multiplier = k.multiplier;
        kept = true;
      }
    }
    if (kept) {
      if (!IsValid(bishop, square, multiplier)) {
        std::fprintf(stderr, "kept multiplier of item %d is not valid\n", item);
        return 1;
      }
    } else {
      do {
        multiplier = NextRandom() & NextRandom() & NextRandom();
      } while (!IsValid(bishop, square, multiplier));
    }
    std::printf("\"0x%llxULL\",\n", static_cast<unsigned long long>(multiplier));
  }
  return 0;
}
