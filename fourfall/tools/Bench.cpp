// fourfall-bench: the computer's answer at depth 12 for a fixed set of early,
// middle and late positions, each from a cleared hash table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Board.h"
#include "Clock.h"
#include "ComputerMove.h"
#include "Console.h"
#include "Game.h"
#include "HashTable.h"
#include "Search.h"

namespace {

struct BenchPosition {
  const char* stage;
  const char* columns;  // the drops so far, columns 1-7, the human first
};

// Every position has the computer (the second player) to move.
const BenchPosition kPositions[] = {
    {"early", "4"},
    {"early", "1"},
    {"early", "434"},
    {"early", "26264"},
    {"early", "3456273"},
    {"middle", "3335353355215"},
    {"middle", "444423333622232"},
    {"middle", "244442242235555"},
    {"middle", "55535333634755444"},
    {"middle", "3633357555126351531"},
    {"late", "3335353355215221122257676"},
    {"late", "444423333622232424663666111"},
    {"late", "55535333634755444441113611177"},
    {"late", "2444422422355555476666623156777"},
    {"late", "444423333622232424663666111111777"},
    {"late", "55535333634755444441113611177777222"},
};

void Print(const char* text) { ConsolePrint(text); }

// Plays the columns into the sets; false when a column overflows or a line is already complete.
bool SetUp(const char* columns, CellSet& human, CellSet& computer, uint64_t& key) {
  return PlayColumns(columns, human, computer, key) && !HasConnectedFour(human) && !HasConnectedFour(computer);
}

}  // namespace

int main() {
  InitReadOnlyGlobals();
  InitHashCodes();

  char text[160];
  uint64_t totalNodes = 0;
  double totalSeconds = 0;
  std::vector<double> times;
  for (const BenchPosition& position : kPositions) {
    CellSet human;
    CellSet computer;
    uint64_t key;
    if (!SetUp(position.columns, human, computer, key)) {
      std::snprintf(text, sizeof text, "bad bench position %s\n", position.columns);
      Print(text);
      return 1;
    }
    ClearHashTable();
    ResetSearchNodeCount();
    uint8_t move;
    double start = MicrosecondClock();
    int64_t score = GetComputerMove(computer, human, key, kComputerDepth, move);
    double seconds = (MicrosecondClock() - start) / 1e6;
    uint64_t nodes = SearchNodeCount();
    totalNodes += nodes;
    totalSeconds += seconds;
    times.push_back(seconds);
    std::snprintf(text, sizeof text, "%-6s %-26s column %d score %4lld nodes %9llu time %.3f\n",
                  position.stage, position.columns, move == kNoMove ? 0 : (move & 7) + 1,
                  static_cast<long long>(score), static_cast<unsigned long long>(nodes), seconds);
    Print(text);
  }

  std::sort(times.begin(), times.end());
  size_t n = times.size();
  double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::snprintf(text, sizeof text, "median %.3f slowest %.3f\n", median, times.back());
  Print(text);
  std::snprintf(text, sizeof text, "nodes %llu time %.3f nps %.0f\n",
                static_cast<unsigned long long>(totalNodes), totalSeconds,
                totalSeconds > 0 ? totalNodes / totalSeconds : 0.0);
  Print(text);
  ConsoleFlush();
  return 0;
}
