/*
 * Fills the tables of 64-bit codes that position keys are XORed from, in one fixed sequence of
 * draws after a constant seed; a key built before this has run would hold only zero codes.
 */
#include "HashCodes.h"

#include <cstdlib>

#include "Random.h"

uint64_t gPieceHashCode[2][7][64];
uint64_t gEnPassantFileHashCode[8];
uint64_t gCastleKSideHashCode[2];
uint64_t gCastleQSideHashCode[2];
uint64_t gCastleRookFileHashCode[2][8];

namespace {

// The generator's top 16 bits: trunc(65536 * r / 2^31).
uint64_t Draw16() { return static_cast<uint64_t>(rand()) >> 15; }

uint64_t DrawCode() {
  // Separate statements fix the order of the draws; inside one expression the compiler could
  // choose it, and the codes could differ between builds.
  uint64_t d1 = Draw16();
  uint64_t d2 = Draw16();
  uint64_t d3 = Draw16();
  uint64_t d4 = Draw16();
  return (d1 << 48) | (d2 << 32) | (d3 << 16) | d4;
}

}  // namespace

void InitHashCodes() {
  srand(515197);
  // The loop nesting is part of the sequence: reordering it gives every man a different code. Row
  // 0 (Empty) stays zero.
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
  // Drawn after the others, so that every earlier code stays as it was.
  for (int colour = Black; colour <= White; ++colour) {
    gCastleRookFileHashCode[colour][0] = gCastleQSideHashCode[colour];
    // Only files b to g draw; a and h reuse the corner codes.
    for (int file = 1; file < 7; ++file) gCastleRookFileHashCode[colour][file] = DrawCode();
    gCastleRookFileHashCode[colour][7] = gCastleKSideHashCode[colour];
  }
  ReseedRandomFromEntropy();
}
