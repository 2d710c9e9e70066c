#include "Evaluate.h"

#include <bit>

#include "Board.h"

namespace {

// For one direction, bit s of each field describes the line starting at cell s.
struct LineCounts {
  CellSet any;    // at least one disc
  CellSet two;    // exactly two discs
  CellSet three;  // exactly three discs
};

// Bit-sliced addition of the four cells of every line of the direction at once.
inline LineCounts CountLines(CellSet set, int step) {
  CellSet a0 = set;
  CellSet a1 = set >> step;
  CellSet a2 = set >> (2 * step);
  CellSet a3 = set >> (3 * step);
  CellSet sum01 = a0 ^ a1;
  CellSet sum23 = a2 ^ a3;
  CellSet ones = sum01 ^ sum23;
  CellSet twos = (a0 & a1) ^ (a2 & a3) ^ (sum01 & sum23);  // a count of 4 leaves this clear
  return {a0 | a1 | a2 | a3, twos & ~ones, twos & ones};
}

}  // namespace

int64_t Evaluate(CellSet me, CellSet opp, int ply) {
  int64_t score = 0;
  CellSet missing = 0;  // the empty cell of each three of me's free of opp
  for (int k = 0; k < kLineDirections; ++k) {
    int step = kLineStep[k];
    CellSet starts = gLineStarts[k];
    LineCounts mine = CountLines(me, step);
    LineCounts theirs = CountLines(opp, step);
    CellSet myLines = starts & ~theirs.any;
    CellSet theirLines = starts & ~mine.any;
    CellSet myThrees = myLines & mine.three;
    score += 2 * std::popcount(myThrees) + std::popcount(myLines & mine.two);
    score -= 2 * std::popcount(theirLines & theirs.three) + std::popcount(theirLines & theirs.two);
    missing |= (myThrees & ~me) | ((myThrees & ~(me >> step)) << step) |
               ((myThrees & ~(me >> (2 * step))) << (2 * step)) |
               ((myThrees & ~(me >> (3 * step))) << (3 * step));
  }
  if (missing & LandingCells(me | opp)) return 999 - ply;
  return score;
}
