/*
 * Picks the computer's drop by searching the root moves again at each greater depth. The move list
 * outlives a pass, so the order found at one depth carries over to the next.
 */
#include "ComputerMove.h"

#include "Board.h"
#include "Console.h"
#include "Search.h"

int64_t GetComputerMove(CellSet me, CellSet opp, uint64_t key, int maxDepth, uint8_t& move) {
  move = kNoMove;
  if (HasConnectedFour(opp)) {
    ConsolePrint(" GetComputerMove: opponent has already won");
    ConsoleNewline();
    return -999;
  }
  if (HasConnectedFour(me)) {
    ConsolePrint(" GetComputerMove: illegal position");
    ConsoleNewline();
    return 0;
  }

  uint8_t list[kColumns];
  int count = LegalMoves(me, opp, list);
  if (count == 0) return 0;

  int64_t best = 0;
  for (int depth = 1; depth <= maxDepth; ++depth) {
    best = kRootMinusInfinity;
    uint8_t choice = list[0];
    for (int j = 0; j < count; ++j) {
      uint8_t cell = list[j];
      CellSet child = me;
      uint64_t childKey = key;
      MakeMove(child, childKey, cell);
      if (HasConnectedFour(child)) {
        choice = cell;
        best = 999;
        break;
      }
      // The best score so far, negated, is the reply's beta: with best 5, a reply worth -5 or more
      // to the opponent cuts off, and the move cannot exceed 5.
      int64_t value = -Search(opp, child, childKey, kRootMinusInfinity, -best, depth, 1);
      if (value > best) {
        choice = cell;
        // Only entries up to j shift, so the loop still meets every later move once.
        PutMoveFirst(list, j);
        best = value;
      }
    }
    move = choice;
  }
  return best;
}
