// fourfall-bench: the bench suite's positions one by one, with the computer's
// answer, the nodes and the time of each, and the totals.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSuite.h"
#include "Board.h"
#include "Clock.h"
#include "Console.h"

// Positions run in table order. The first that cannot be set up is named and ends the run with
// status 1, before the median or the totals are printed.
int main() {
  InitReadOnlyGlobals();
  InitHashCodes();

  char text[160];
  uint64_t totalNodes = 0;
  double totalSeconds = 0;
  std::vector<double> times;
  for (const BenchPosition& position : gBenchPositions) {
    BenchBoard board;
    if (!SetUpBenchPosition(position, board)) {
      std::snprintf(text, sizeof text, "bad bench position %s\n", position.columns);
      ConsolePrint(text);
      return 1;
    }
    // The clock is read after the board is set up, so the time covers the search alone.
    // Microseconds over 1e6 give seconds.
    double start = MicrosecondClock();
    BenchAnswer answer = SearchBenchPosition(board);
    double seconds = (MicrosecondClock() - start) / 1e6;
    totalNodes += answer.nodes;
    totalSeconds += seconds;
    times.push_back(seconds);
    std::snprintf(text, sizeof text, "%-6s %-26s column %d score %4lld nodes %9llu time %.3f\n",
                  position.stage, position.columns, answer.column, static_cast<long long>(answer.score),
                  static_cast<unsigned long long>(answer.nodes), seconds);
    ConsolePrint(text);
  }

  std::sort(times.begin(), times.end());
  size_t n = times.size();
  // Needs the sorted times and at least one of them. Five times give index 2; four give the mean
  // of indexes 1 and 2.
  double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::snprintf(text, sizeof text, "median %.3f slowest %.3f\n", median, times.back());
  ConsolePrint(text);
  // Total nodes over total seconds, so long searches weigh more than short ones. A total of zero
  // seconds gives 0 instead of a division by zero.
  std::snprintf(text, sizeof text, "nodes %llu time %.3f nps %.0f\n",
                static_cast<unsigned long long>(totalNodes), totalSeconds,
                totalSeconds > 0 ? totalNodes / totalSeconds : 0.0);
  ConsolePrint(text);
  ConsoleFlush();
  return 0;
}
