// A helper thread's deepening run on this thread, with a record of its own:
// it searches with its own state and leaves the clock, the deadline, the
// output and the hooks to the main thread.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Fen.h"
#include "HelperThreads.h"
#include "Legal.h"
#include "MoveGen.h"
#include "RootSearch.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"

namespace {

int sHookCalls = 0;
void CountIteration(int, int, const PrincipalVariation&) { ++sHookCalls; }
void CountRootMove(int, Move, int) { ++sHookCalls; }
void CountBound(int, int, bool, const PrincipalVariation&) { ++sHookCalls; }
void CountWindow(int, int, int) { ++sHookCalls; }

class HelperSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSearchState();
    UseControlledClock();
    sHookCalls = 0;
    SetIterationHook(CountIteration);
    SetRootMoveHook(CountRootMove);
    SetRootBoundHook(CountBound);
    SetRootWindowHook(CountWindow);
    ASSERT_TRUE(AllocatePawnTable(pawns, kHelperPawnEntries));
    helper.index = 1;
    helper.pawns = &pawns;
  }
  void TearDown() override {
    SetRootMoveHook(nullptr);
    SetRootBoundHook(nullptr);
    FreePawnTable(pawns);
    ResetSearchState();
  }

  PawnTable pawns{};
  SearchThread helper{};
};

bool SameKillers(const KillerMoves& a, const KillerMoves& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(HelperSearch, KeepsToItsOwnRecordAndLeavesTheClockToTheMainThread) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"));
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  const int count = PrepareRootMoves(gMainSearchThread, line.Now(), moves, scores);
  ASSERT_GT(count, 1);
  const KillerMoves mainKillers = gMainSearchThread.killers;
  const uint64_t mainVisits = VisitsOf(gMainSearchThread);
  // A second has passed: every limit the main thread would heed, its deadline
  // included, is long gone. Its own look at the clock would stop the search.
  sPollNextTime = ControlledNow();
  const MonotonicTime deadline = sPollNextTime;
  const int32_t interval = sPollInterval;
  AdvanceControlledClockMs(1000);
  const std::vector<PawnHashEntry> gameTable(gPawnTable.entries, gPawnTable.entries + kPawnHashEntries);
  DeepenRootMoves(helper, line.Now(), count, moves, scores, 6, 1, 0, 0, 0, helper.rootPV);

  // The helper went to the depth it was given (helper 1 steps 2, 4, 6) on its own record.
  EXPECT_EQ(helper.lastIterationDepth, 6);
  ASSERT_GE(helper.rootPV.count, 1);
  EXPECT_EQ(IsValidLegalMove(line.Now(), helper.rootPV.moves[0]), 1);
  EXPECT_GT(VisitsOf(helper), 0u);
  EXPECT_GT(helper.nodes, 0u);
  EXPECT_GT(helper.progress.selDepth, 6);
  EXPECT_FALSE(SameKillers(helper.killers, KillerMoves{}));
  EXPECT_EQ(VisitsOf(gMainSearchThread), mainVisits);
  EXPECT_TRUE(SameKillers(gMainSearchThread.killers, mainKillers));
  // Its pawn structures went into its own table, none into the game's.
  EXPECT_EQ(pawns.entries[line.Now().pawnHashKey & pawns.indexMask].pawnKey, line.Now().pawnHashKey);
  EXPECT_EQ(std::memcmp(gameTable.data(), gPawnTable.entries, sizeof(PawnHashEntry) * kPawnHashEntries), 0);
  // No stop of its own, no deadline armed, no line for the front end.
  EXPECT_EQ(gAbortSearch.load(), 0);
  EXPECT_EQ(sPollNextTime, deadline);
  EXPECT_EQ(sPollInterval, interval);
  EXPECT_EQ(sHookCalls, 0);
}

TEST_F(HelperSearch, StopsWithTheFlagTheMainThreadRaises) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kStandardStartFEN));
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  const int count = PrepareRootMoves(gMainSearchThread, line.Now(), moves, scores);
  AbortSearch();
  const uint64_t before = VisitsOf(helper);
  DeepenRootMoves(helper, line.Now(), count, moves, scores, 64, 1, 0, 0, 0, helper.rootPV);
  EXPECT_EQ(helper.lastIterationDepth, 0);
  EXPECT_EQ(VisitsOf(helper) - before, 1u) << "the first node sees the flag";
  EXPECT_EQ(helper.rootPV.count, 1) << "the preliminary best move stands";
  EXPECT_TRUE(SameMove(helper.rootPV.moves[0], moves[0]));
}

TEST(HelperSkipsDepth, HalfTheHelpersStepTwoPliesAtATime) {
  for (int depth = 2; depth < 20; ++depth) {
    EXPECT_FALSE(HelperSkipsDepth(0, depth)) << "the main thread searches every depth";
    EXPECT_FALSE(HelperSkipsDepth(2, depth));
    EXPECT_NE(HelperSkipsDepth(1, depth), HelperSkipsDepth(1, depth + 1)) << depth;
    EXPECT_NE(HelperSkipsDepth(1, depth), HelperSkipsDepth(3, depth)) << "helpers 1 and 3 take turns";
  }
}

}  // namespace
