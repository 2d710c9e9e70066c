// Limits and deadlines on a controlled clock: time stands still unless a test
// moves it, so every limit is met exactly where the test puts it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Legal.h"
#include "MoveGen.h"
#include "RootSearch.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"

namespace {

constexpr int kNoLimit = 1 << 30;
constexpr const char* kMiddlegame =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

struct Iteration {
  int depth;
  int score;
  uint64_t interiorNodes;  // gMainSearchThread.nodes when it ended
};
std::vector<Iteration> gIterations;
// Milliseconds the clock moves on when the iteration of that depth ends.
int gAdvanceAfter[65];

void RecordAndAdvance(int depth, int score, const PrincipalVariation&) {
  gIterations.push_back({depth, score, gMainSearchThread.nodes});
  AdvanceControlledClockMs(gAdvanceAfter[depth]);
}

std::vector<int> Depths() {
  std::vector<int> depths;
  for (const Iteration& it : gIterations) depths.push_back(it.depth);
  return depths;
}

class TimeControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSearchState();
    UseControlledClock();
    gIterations.clear();
    for (int& ms : gAdvanceAfter) ms = 0;
    SetIterationHook(RecordAndAdvance);
  }
  void TearDown() override { ResetSearchState(); }
};

TEST_F(TimeControl, SoftLimitStopsTheDeepeningOnceElapsedTimeExceedsIt) {
  // 100 ms have passed after depth 3 (not more than the limit): depth 4 runs;
  // 101 ms after depth 4: no depth 5.
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  gAdvanceAfter[3] = 100;
  gAdvanceAfter[4] = 1;
  PrincipalVariation pv{};
  IterativeDeepening(gMainSearchThread, line.Now(), 10, 100, kNoLimit, kNoLimit, pv);
  EXPECT_EQ(Depths(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(gAbortSearch.load(), 0);
}

TEST_F(TimeControl, HardLimitAbortsTheIterationAtTheNextPollPastIt) {
  // The deadline is armed at the end of the preliminary ordering, hardMs ahead.
  for (int advance : {500, 501}) {
    ResetSearchState();
    UseControlledClock();
    gIterations.clear();
    SetIterationHook(RecordAndAdvance);
    gAdvanceAfter[3] = advance;
    Line line;
    ASSERT_TRUE(SetUpLine(line, kMiddlegame));
    PrincipalVariation pv{};
    IterativeDeepening(gMainSearchThread, line.Now(), 4, kNoLimit, 500, kNoLimit, pv);
    ASSERT_EQ(Depths(), (std::vector<int>{2, 3, 4})) << advance;
    const uint64_t nodesInDepth4 = gIterations[2].interiorNodes - gIterations[1].interiorNodes;
    if (advance == 500) {
      EXPECT_EQ(gAbortSearch.load(), 0) << "the deadline itself has not passed";
      EXPECT_NE(gIterations[2].score, -32000);
      EXPECT_GT(nodesInDepth4, 128u + 16u);
    } else {
      EXPECT_EQ(gAbortSearch.load(), 1);
      // The clock is read every 128 interior nodes; the unwinding enters a few more.
      EXPECT_LE(nodesInDepth4, 128u + 16u);
      ASSERT_GE(pv.count, 1);
      EXPECT_EQ(IsValidLegalMove(line.Now(), pv.moves[0]), 1) << "the previous iteration's move is kept";
    }
  }
}

TEST_F(TimeControl, SearchReadsTheClockEvery128InteriorNodes) {
  // The deadline has passed before the search starts: the 128th interior node
  // from a multiple of 128 reads the clock and aborts; re-arming starts the
  // next deadline from now, or from the old deadline when drift-free.
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  struct PollCase {
    bool driftFree;
    int64_t pastMs;  // how long ago the deadline passed; 0: it is now
  };
  const PollCase cases[] = {{false, 7}, {true, 7}, {false, 0}};
  for (const PollCase& c : cases) {
    ClearTranspositionTable();
    sTTClock = 1;
    gAbortSearch = 0;
    sPollDriftFree = c.driftFree;
    sPollInterval = 250;
    const MonotonicTime deadline = MonotonicAddMilliseconds(ControlledNow(), -c.pastMs);
    sPollNextTime = deadline;
    // 128 nodes on is a multiple of 128 but not of 256, and far from a key poll.
    gMainSearchThread.nodes = (((gMainSearchThread.nodes >> 16) + 1) << 16) + 256;
    const uint64_t start = gMainSearchThread.nodes;
    PrincipalVariation pv{};
    Search(gMainSearchThread, true, line.Now(), 6, true, -32000, 32000, 1, pv);
    if (c.pastMs == 0) {
      EXPECT_EQ(gAbortSearch.load(), 0) << "a deadline equal to now has not passed";
      EXPECT_GT(gMainSearchThread.nodes - start, 1000u);
      continue;
    }
    EXPECT_EQ(gAbortSearch.load(), 1);
    EXPECT_GE(gMainSearchThread.nodes - start, 128u);
    EXPECT_LE(gMainSearchThread.nodes - start, 128u + 16u);
    const MonotonicTime from = c.driftFree ? deadline : ControlledNow();
    EXPECT_EQ(sPollNextTime, MonotonicAddMilliseconds(from, 250))
        << (c.driftFree ? "drift-free" : "from now");
  }
}

class RootLimits : public TimeControl {
 protected:
  int count = 0;
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  PrincipalVariation pv{};

  // The root moves in their preliminary order, then a clean table.
  void Prepare(const GameBoard& root) {
    count = LegalMoves(root, moves);
    PrelimScoreAndSort(gMainSearchThread, root, moves, scores, count);
    ClearTranspositionTable();
    sTTClock = 1;
  }
};

TEST_F(RootLimits, RootLimitEndsThePassAfterTheMoveThatExceedsIt) {
  // The worst move first, the best second: the best takes the front only if
  // the pass goes on after the first move.
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  for (int elapsed : {100, 101}) {
    ResetSearchState();
    UseControlledClock();
    AdvanceControlledClockMs(elapsed);
    Prepare(line.Now());
    std::swap(moves[0], moves[count - 1]);
    std::swap(scores[0], scores[count - 1]);
    std::swap(moves[1], moves[count - 1]);
    std::swap(scores[1], scores[count - 1]);
    const Move worst = moves[0], best = moves[1];
    RootSearch(gMainSearchThread, line.Now(), count, moves, scores, 3, -32000, 32000, kNoLimit, 100, pv);
    const bool cut = elapsed > 100;
    EXPECT_EQ(gAbortSearch.load(), cut ? 1 : 0) << elapsed;
    EXPECT_EQ(NameOfMove(moves[0]), NameOfMove(cut ? worst : best)) << elapsed;
  }
}

TEST_F(RootLimits, FailLowRearmsTheDeadlineToTheRootLimitAfterHalfTheHardLimit) {
  // Every pass fails low at first (the window is far above the position's
  // worth). Past half the hard limit (1000 ms) and before the root limit
  // (3000 ms) the deadline moves to the root limit.
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  struct RearmCase {
    int elapsed;
    bool rearmed;
  };
  const RearmCase cases[] = {{500, false}, {501, true}, {2999, true}, {3000, false}};
  for (const RearmCase& c : cases) {
    ResetSearchState();
    UseControlledClock();
    AdvanceControlledClockMs(c.elapsed);
    sPollInterval = 99999999;
    sPollNextTime = MonotonicAddMilliseconds(ControlledNow(), 99999999);
    const MonotonicTime farDeadline = sPollNextTime;
    sPollDriftFree = 1;
    Prepare(line.Now());
    RootSearch(gMainSearchThread, line.Now(), count, moves, scores, 3, 900, 970, 1000, 3000, pv);
    EXPECT_EQ(gAbortSearch.load(), 0) << c.elapsed;
    if (c.rearmed) {
      EXPECT_EQ(sPollInterval, 3000 - c.elapsed) << c.elapsed;
      EXPECT_EQ(sPollNextTime, MonotonicAddMilliseconds(ControlledNow(), 3000 - c.elapsed)) << c.elapsed;
      EXPECT_EQ(sPollDriftFree, 0) << c.elapsed;
    } else {
      EXPECT_EQ(sPollInterval, 99999999) << c.elapsed;
      EXPECT_EQ(sPollNextTime, farDeadline) << c.elapsed;
      EXPECT_EQ(sPollDriftFree, 1) << c.elapsed;
    }
  }
}

}  // namespace
