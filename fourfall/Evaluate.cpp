#include "Evaluate.h"

#include <bit>

#include "Board.h"

namespace {

// Both players' cells side by side, so every shift and mask serves the two at once.
typedef CellSet CellPair __attribute__((vector_size(16)));

// For one direction, bit s of each lane describes the line starting at cell s.
struct LineCounts {
  CellPair any;    // at least one disc
  CellPair two;    // exactly two discs
  CellPair three;  // exactly three discs
};

// Bit-sliced addition of the four cells of every line of the direction at once.
inline LineCounts CountLines(CellPair sets, int step) {
  CellPair a0 = sets;
  CellPair a1 = sets >> step;
  CellPair a2 = sets >> (2 * step);
  CellPair a3 = sets >> (3 * step);
  CellPair sum01 = a0 ^ a1;
  CellPair sum23 = a2 ^ a3;
  CellPair ones = sum01 ^ sum23;
  CellPair twos = (a0 & a1) ^ (a2 & a3) ^ (sum01 & sum23);  // a count of 4 leaves this clear
  return {a0 | a1 | a2 | a3, twos & ~ones, twos & ones};
}

}  // namespace

int64_t Evaluate(CellSet me, CellSet opp, int ply) {
  const CellPair sets = {me, opp};
  int64_t score = 0;
  CellSet missing = 0;  // the empty cell of each three of me's free of opp
  for (int k = 0; k < kLineDirections; ++k) {
    int step = kLineStep[k];
    LineCounts counts = CountLines(sets, step);
    CellPair otherAny = __builtin_shufflevector(counts.any, counts.any, 1, 0);
    CellPair open = CellPair{gLineStarts[k], gLineStarts[k]} & ~otherAny;  // free of the other side
    CellPair threes = open & counts.three;
    CellPair twos = open & counts.two;
    score += 2 * (std::popcount(threes[0]) - std::popcount(threes[1])) + std::popcount(twos[0]) -
             std::popcount(twos[1]);
    CellSet myThrees = threes[0];
    missing |= (myThrees & ~me) | ((myThrees & ~(me >> step)) << step) |
               ((myThrees & ~(me >> (2 * step))) << (2 * step)) |
               ((myThrees & ~(me >> (3 * step))) << (3 * step));
  }
  if (missing & LandingCells(me | opp)) return 999 - ply;
  return score;
}
