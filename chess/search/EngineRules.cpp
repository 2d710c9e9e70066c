#include "EngineRules.h"

#include <cmath>
#include <cstdint>

namespace {

// By depth and move number; a move searched late at a deep node is the least likely to matter.
int8_t sReductions[64][64];

}  // namespace

void FillReductionTable() {
  for (int depth = 1; depth < 64; ++depth) {
    for (int number = 1; number < 64; ++number) {
      sReductions[depth][number] = static_cast<int8_t>(0.75 + std::log(depth) * std::log(number) / 2.25);
    }
  }
}

int LateMoveReductionBase(int depth, int number) {
  return sReductions[depth < 63 ? depth : 63][number < 63 ? number : 63];
}

int QuietMoveReduction(const QuietMoveFacts& facts) {
  int r = LateMoveReductionBase(facts.depth, facts.number);
  if (!facts.isPV) ++r;
  if (facts.killerOrCounter) --r;
  if (facts.givesCheck) --r;
  if (facts.pawnToSeventh) --r;
  r -= facts.history / 8192;
  if (r > facts.newDepth - 1) r = facts.newDepth - 1;
  return r > 0 ? r : 0;
}
