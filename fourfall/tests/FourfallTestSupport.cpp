/*
 * Builds positions and board pictures for the fourfall tests and scores positions with plain
 * loops. A cell is row * 8 + column with row 0 at the bottom, so its low three bits are the
 * column. ReferenceSearch swaps the sides and negates the score at each level, and leaves go to
 * ReferenceEvaluate. A winning cell counts only when LowestEmpty says a disc would land there now.
 */
#include "FourfallTestSupport.h"

#include <bit>

#include "Board.h"
#include "HashCodes.h"

void InitFourfallTables() {
  static bool done = false;
  if (done) return;
  InitReadOnlyGlobals();
  InitHashCodes();
  done = true;
}


CellSet Cells(std::initializer_list<int> cells) {
  CellSet set = 0;
  for (int cell : cells) set |= CellBit(cell);
  return set;
}

std::string BoardText(const char* const rows[6]) {
  std::string text;
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 7; ++column) {
      text += rows[row][column];
      text += ' ';
    }
    text += '\n';
  }
  return text + "\n1 2 3 4 5 6 7\n";
}

namespace {

// The lowest empty cell of the column, or -1.
int LowestEmpty(CellSet occupied, int column) {
  for (int row = 0; row < 6; ++row) {
    if (!(occupied & CellBit(row * 8 + column))) return row * 8 + column;
  }
  return -1;
}

}  // namespace

int64_t ReferenceEvaluate(CellSet me, CellSet opp, int ply) {
  int64_t score = 0;
  for (CellSet line : gFourBits) {
    int mine = std::popcount(line & me);
    int theirs = std::popcount(line & opp);
    if (theirs == 0) {
      if (mine == 3) {
        // With three cells mine and none theirs, one bit is left. Holding 0, 1, 2 gives rest 3,
        // and if that is playable at ply 3 the score is 996.
        int rest = std::countr_zero(line & ~me);
        if (LowestEmpty(me | opp, rest & 7) == rest) return 999 - ply;
        score += 2;
      } else if (mine == 2) {
        score += 1;
      }
    } else if (mine == 0) {
      if (theirs == 3)
        score -= 2;
      else if (theirs == 2)
        score -= 1;
    }
  }
  return score;
}

bool ReferenceHasWinningMove(CellSet me, CellSet opp) {
  for (CellSet line : gFourBits) {
    if ((line & opp) || std::popcount(line & me) != 3) continue;
    int rest = std::countr_zero(line & ~me);
    if (LowestEmpty(me | opp, rest & 7) == rest) return true;
  }
  return false;
}

int64_t ReferenceSearch(CellSet me, CellSet opp, int depth, int ply) {
  if (depth <= 0) return ReferenceEvaluate(me, opp, ply);
  // Subtracting ply makes nearer wins score higher. Without a win, best starts below every
  // reachable score.
  int64_t best = ReferenceHasWinningMove(me, opp) ? 999 - ply : -100000;
  bool anyMove = false;
  for (int column = 0; column < 7; ++column) {
    int cell = LowestEmpty(me | opp, column);
    if (cell < 0) continue;
    anyMove = true;
    int64_t value = -ReferenceSearch(opp, me | CellBit(cell), depth - 1, ply + 1);
    if (value > best) best = value;
  }
  return anyMove ? best : 0;
}
