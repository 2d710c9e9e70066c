// The chess bench signature: the whole bench suite, searched as quenlark-bench
// searches it, must count exactly the nodes kept in ChessBench.h.
#include <gtest/gtest.h>

#include <string>

#include "ChessBench.h"
#include "TranspositionTable.h"

namespace {

TEST(ChessBench, SuiteNodesMatchTheSignature) {
  InitTranspositionTable();
  uint64_t total = 0;
  std::string lines;
  for (int index = 0; index < kChessBenchPositions; ++index) {
    ChessBenchResult result = RunChessBenchPosition(index, kChessBenchDepth);
    ASSERT_NE(result.position, nullptr) << kChessBenchSuite[index];
    total += result.nodes;
    lines += ChessBenchLine(index, result) + "\n";
  }
  EXPECT_EQ(total, kChessBenchNodes)
      << "chess bench signature: expected " << kChessBenchNodes << " nodes, counted " << total << ".\n"
      << "A change that alters the search on purpose sets kChessBenchNodes in chess/tools/ChessBench.h to "
      << total << " and says \"bench " << total
      << "\" in its commit message; a refactor or a speed change must not move it.\n"
      << "Per position, to compare with the output of quenlark-bench built from main:\n"
      << lines;
}

}  // namespace
