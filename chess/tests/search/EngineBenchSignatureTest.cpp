// The engine's bench signatures: the bench suite searched by quenlark-uci's
// own search counts exactly the nodes kept in ChessBench.h, with the built-in
// network and with the classic evaluation.
#include <gtest/gtest.h>

#include <string>

#include "BenchSuiteNodes.h"
#include "BuiltinNetwork.h"
#include "ChessBench.h"
#include "EngineSearch.h"
#include "NetworkEvaluate.h"
#include "TranspositionTable.h"

namespace {

TEST(EngineBench, SuiteNodesMatchTheSignaturesOfBothEvaluations) {
  InitTranspositionTable();
  UseEngineSearch();
  ASSERT_EQ(UseBuiltinNetwork(), NetworkFileOk) << kBuiltinNetworkName;
  struct Case {
    EvaluationMode mode;
    uint64_t signature;
    const char* name;
  } cases[] = {{EvaluationNetwork, kEngineBenchNodes, "kEngineBenchNodes"},
               {EvaluationClassic, kEngineBenchClassicNodes, "kEngineBenchClassicNodes"}};
  for (const Case& c : cases) {
    gEvaluationMode = c.mode;
    std::string lines;
    const uint64_t total = BenchSuiteNodes(lines);
    EXPECT_EQ(total, c.signature) << "engine bench signature: expected " << c.signature << " nodes, counted "
                                  << total << ".\nA change of the engine's search sets " << c.name
                                  << " in chess/tools/ChessBench.h to " << total << " and says \"bench " << total
                                  << "\" in its commit message.\n"
                                  << lines;
  }
  gEvaluationMode = EvaluationClassic;
}

}  // namespace
