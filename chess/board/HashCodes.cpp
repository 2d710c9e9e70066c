#include "HashCodes.h"

#include <cstdlib>

#include "Random.h"

uint64_t gPieceHashCode[2][7][64];
uint64_t gEnPassantFileHashCode[8];
uint64_t gCastleKSideHashCode[2];
uint64_t gCastleQSideHashCode[2];

namespace {

// The generator's top 16 bits: trunc(65536 * r / 2^31).
uint64_t Draw16() { return static_cast<uint64_t>(rand()) >> 15; }

uint64_t DrawCode() {
  uint64_t d1 = Draw16();
  uint64_t d2 = Draw16();
  uint64_t d3 = Draw16();
  uint64_t d4 = Draw16();
  return (d1 << 48) | (d2 << 32) | (d3 << 16) | d4;
}

}  // namespace

void InitHashCodes() {
  srand(515197);
  for (int type = Pawn; type <= King; ++type) {
    for (int colour = Black; colour <= White; ++colour) {
      for (int square = 0; square < 64; ++square) gPieceHashCode[colour][type][square] = DrawCode();
    }
  }
  for (int file = 0; file < 8; ++file) gEnPassantFileHashCode[file] = DrawCode();
  gCastleKSideHashCode[Black] = DrawCode();
  gCastleQSideHashCode[Black] = DrawCode();
  gCastleKSideHashCode[White] = DrawCode();
  gCastleQSideHashCode[White] = DrawCode();
  ReseedRandomFromEntropy();
}
