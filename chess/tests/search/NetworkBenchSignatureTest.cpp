// The network's bench signature: the bench suite searched with the network's
// evaluation and the built-in network counts exactly the nodes kept in
// ChessBench.h, and the classic evaluation's count is untouched afterwards.
#include <gtest/gtest.h>

#include <string>

#include "BenchSuiteNodes.h"
#include "BuiltinNetwork.h"
#include "ChessBench.h"
#include "NetworkEvaluate.h"
#include "TranspositionTable.h"

namespace {

TEST(NetworkBench, SuiteNodesMatchTheSignature) {
  InitTranspositionTable();
  ASSERT_EQ(UseBuiltinNetwork(), NetworkFileOk) << kBuiltinNetworkName;
  gEvaluationMode = EvaluationNetwork;
  std::string lines;
  const uint64_t total = BenchSuiteNodes(lines);
  gEvaluationMode = EvaluationClassic;
  EXPECT_EQ(total, kChessBenchNetworkNodes)
      << "network bench signature: expected " << kChessBenchNetworkNodes << " nodes, counted " << total
      << ".\n"
      << "A change of the search or of the built-in network (" << kBuiltinNetworkName
      << ") sets kChessBenchNetworkNodes in chess/tools/ChessBench.h to " << total << ".\n"
      << lines;
}

}  // namespace
