// The bench signature: the node total and the sixteen answers of the bench suite.
// A failure here means the search now behaves differently. If that was meant,
// update the values in BenchSuite (and say "bench N" in the commit message);
// otherwise the change has broken a rule of the search.
#include <gtest/gtest.h>

#include <string>

#include "BenchSuite.h"
#include "FourfallTestSupport.h"

namespace {

TEST(FourfallBenchSignature, NodeTotalAndAnswersAreThePinnedOnes) {
  InitFourfallTables();
  BenchAnswer answers[kBenchPositionCount];
  ASSERT_TRUE(RunBench(answers)) << "a bench position cannot be set up";

  uint64_t total = 0;
  std::string perPosition;
  for (int i = 0; i < kBenchPositionCount; ++i) {
    const BenchPosition& expected = gBenchPositions[i];
    EXPECT_EQ(answers[i].column, expected.column) << "column of " << expected.columns;
    EXPECT_EQ(answers[i].score, expected.score) << "score of " << expected.columns;
    total += answers[i].nodes;
    perPosition += "\n  " + std::string(expected.columns) + ": " + std::to_string(answers[i].nodes);
  }
  EXPECT_EQ(total, kBenchNodes) << "fourfall bench nodes: expected " << kBenchNodes << ", actual " << total
                                << "; nodes by position:" << perPosition;
}

}  // namespace
