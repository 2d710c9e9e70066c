/*
 * Runs a fixed set of positions through the computer player and collects the column, score and
 * node count for each. Every position is set up on a fresh board with the hash table and node
 * counter cleared, so its answer does not depend on the positions before it.
 */
#include "BenchSuite.h"

#include "Board.h"
#include "ComputerMove.h"
#include "Game.h"
#include "HashTable.h"
#include "Search.h"

const BenchPosition gBenchPositions[kBenchPositionCount] = {
    {"early", "4", 4, 1},
    {"early", "1", 3, 2},
    {"early", "434", 4, -1},
    {"early", "26264", 3, -1},
    {"early", "3456273", 5, 1},
    {"middle", "3335353355215", 2, -4},
    {"middle", "444423333622232", 4, 0},
    {"middle", "244442242235555", 4, -1},
    {"middle", "55535333634755444", 4, -5},
    {"middle", "3633357555126351531", 6, -1},
    {"late", "3335353355215221122257676", 6, 989},
    {"late", "444423333622232424663666111", 1, 987},
    {"late", "55535333634755444441113611177", 7, 0},
    {"late", "2444422422355555476666623156777", 7, -992},
    {"late", "444423333622232424663666111111777", 7, 993},
    {"late", "55535333634755444441113611177777222", 2, 0},
};

// Refuses a column string that cannot be played or a game already won by either side. In both
// cases the hash table and node counter are left alone.
bool SetUpBenchPosition(const BenchPosition& position, BenchBoard& board) {
  if (!PlayColumns(position.columns, board.human, board.computer, board.key)) return false;
  if (HasConnectedFour(board.human) || HasConnectedFour(board.computer)) return false;
  ClearHashTable();
  ResetSearchNodeCount();
  return true;
}

BenchAnswer SearchBenchPosition(const BenchBoard& board) {
  uint8_t move;
  int64_t score = GetComputerMove(board.computer, board.human, board.key, kComputerDepth, move);
  // Columns count from 1 here, which leaves 0 free to mean that no move was found.
  return {move == kNoMove ? 0 : CellColumn(move) + 1, score, SearchNodeCount()};
}

// Stops at the first position that cannot be set up; answers before it are filled in, the rest
// stay as the caller left them.
bool RunBench(BenchAnswer answers[kBenchPositionCount]) {
  for (int i = 0; i < kBenchPositionCount; ++i) {
    BenchBoard board;
    if (!SetUpBenchPosition(gBenchPositions[i], board)) return false;
    answers[i] = SearchBenchPosition(board);
  }
  return true;
}
