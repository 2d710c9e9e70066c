// The bench: the computer's answer at its game depth for fixed early, middle and
// late positions, each searched from a cleared hash table.
//
// Its node total and the sixteen answers are the engine's fingerprint. A change of
// search behaviour changes them and must update the values below in the same
// commit ("bench N" in its message); a refactor or a speed-up leaves them alone.
#pragma once

#include <cstdint>

#include "Cells.h"

struct BenchPosition {
  const char* stage;
  const char* columns;  // the drops so far, columns 1-7, the human first
  int column;           // the answer expected: a column 1-7
  int64_t score;        // and its score
};

// Every position has the computer (the second player) to move.
constexpr int kBenchPositionCount = 16;
extern const BenchPosition gBenchPositions[kBenchPositionCount];

// Nodes searched over the whole suite.
constexpr uint64_t kBenchNodes = 31411439;

struct BenchBoard {
  CellSet human;
  CellSet computer;
  uint64_t key;
};

struct BenchAnswer {
  int column;  // 1-7, or 0 when the computer found no move
  int64_t score;
  uint64_t nodes;
};

// Plays the position's drops, then clears the hash table and the node count.
// False when a column overflows or a line is already complete.
bool SetUpBenchPosition(const BenchPosition& position, BenchBoard& board);

// The computer's answer for a board from SetUpBenchPosition.
BenchAnswer SearchBenchPosition(const BenchBoard& board);

// Sets up and searches every position in order; false at the first bad one.
// The engine's tables (InitReadOnlyGlobals, InitHashCodes) must be built.
bool RunBench(BenchAnswer answers[kBenchPositionCount]);
