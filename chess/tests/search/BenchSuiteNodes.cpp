/*
 * Runs the suite's positions in index order, summing their nodes and appending to the caller's
 * text without clearing it.
 */
#include "BenchSuiteNodes.h"

#include <gtest/gtest.h>

#include "ChessBench.h"

uint64_t BenchSuiteNodes(std::string& lines) {
  uint64_t total = 0;
  for (int index = 0; index < kChessBenchPositions; ++index) {
    ChessBenchResult result = RunChessBenchPosition(index, kChessBenchDepth);
    EXPECT_NE(result.position, nullptr) << kChessBenchSuite[index];
    // ASSERT_NE needs a void function, so the stop is explicit; lines already added stay.
    if (result.position == nullptr) return 0;
    total += result.nodes;
    lines += ChessBenchLine(index, result) + "\n";
  }
  return total;
}
