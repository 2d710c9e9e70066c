// The network's bench signature: the bench suite searched with the network's
// evaluation and the built-in network counts exactly the nodes kept in
// ChessBench.h, and the classic evaluation's count is untouched afterwards.
#include <gtest/gtest.h>

#include <string>

#include "BuiltinNetwork.h"
#include "ChessBench.h"
#include "NetworkEvaluate.h"
#include "TranspositionTable.h"

namespace {

uint64_t SuiteNodes(std::string& lines) {
  uint64_t total = 0;
  for (int index = 0; index < kChessBenchPositions; ++index) {
    ChessBenchResult result = RunChessBenchPosition(index, kChessBenchDepth);
    EXPECT_NE(result.position, nullptr) << kChessBenchSuite[index];
    if (result.position == nullptr) return 0;
    total += result.nodes;
    lines += ChessBenchLine(index, result) + "\n";
  }
  return total;
}

TEST(NetworkBench, SuiteNodesMatchTheSignature) {
  InitTranspositionTable();
  ASSERT_EQ(UseBuiltinNetwork(), NetworkFileOk) << kBuiltinNetworkName;
  gEvaluationMode = EvaluationNetwork;
  std::string lines;
  const uint64_t total = SuiteNodes(lines);
  gEvaluationMode = EvaluationClassic;
  EXPECT_EQ(total, kChessBenchNetworkNodes)
      << "network bench signature: expected " << kChessBenchNetworkNodes << " nodes, counted " << total
      << ".\n"
      << "A change of the search or of the built-in network (" << kBuiltinNetworkName
      << ") sets kChessBenchNetworkNodes in chess/tools/ChessBench.h to " << total << ".\n"
      << lines;
}

}  // namespace
