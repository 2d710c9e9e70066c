// The root's windows: full at depths 2 and 3, aspiration around the last
// score from depth 4, opened fully past +-1050, widened step by step on a
// fail high or low; and the order of the root moves it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Legal.h"
#include "MoveGen.h"
#include "RootSearch.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"

namespace {

constexpr int kNoLimit = 1 << 30;

struct Window {
  int depth, alpha, beta;
  bool operator==(const Window&) const = default;
};

std::vector<Window> gWindows;
std::vector<int> gScores;  // by depth, from 2; -32000 for an iteration without a result

void RecordWindow(int depth, int alpha, int beta) { gWindows.push_back({depth, alpha, beta}); }
void RecordScore(int, int score, const PrincipalVariation&) { gScores.push_back(score); }

std::string Shown(const std::vector<Window>& windows) {
  std::string text;
  for (const Window& w : windows) {
    text += '(';
    text += std::to_string(w.depth);
    text += ": ";
    text += std::to_string(w.alpha);
    text += ", ";
    text += std::to_string(w.beta);
    text += ") ";
  }
  return text;
}

class RootWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSearchState();
    gWindows.clear();
    gScores.clear();
    SetRootWindowHook(RecordWindow);
    SetIterationHook(RecordScore);
  }
  void TearDown() override { ResetSearchState(); }

  int Deepen(const char* fen, int maxDepth) {
    Line line;
    EXPECT_TRUE(SetUpLine(line, fen));
    PrincipalVariation pv{};
    return IterativeDeepening(gMainSearchThread, line.Now(), maxDepth, kNoLimit, kNoLimit, kNoLimit, pv);
  }

  // The root's legal moves in their preliminary order.
  int PrepareMoves(const GameBoard& root, Move* moves, int64_t* scores) {
    int count = LegalMoves(root, moves);
    PrelimScoreAndSort(gMainSearchThread, root, moves, scores, count);
    return count;
  }
};

TEST_F(RootWindows, FullWindowUpToDepthThreeThenAspirationAroundTheLastScore) {
  // The score moves by 60 from depth 2 to 3 and jumps at depth 4 (Bxc6 wins).
  Deepen("r1b1kb1r/3q1ppp/pBp1pn2/8/Np3P2/5B2/PPP3PP/R2Q1RK1 w kq - 0 1", 4);
  ASSERT_EQ(gScores.size(), 3u);
  const int s2 = gScores[0], s3 = gScores[1];
  ASSERT_GT(std::abs(s3 - s2), 35) << "a window around " << s2 << " would not have held at depth 3";
  ASSERT_GT(gScores[2], s3 + 35);
  // Depth 4 starts at (s3 - 35, s3 + 35) and fails high through beta + 70, + 140, + 280, then open.
  const std::vector<Window> expected = {
      {4, s3 - 35, s3 + 105}, {4, s3 - 35, s3 + 245}, {4, s3 - 35, s3 + 525}, {4, s3 - 35, 32000}};
  ASSERT_LT(s3 + 525, 1050);
  EXPECT_EQ(gWindows, expected) << Shown(gWindows);
}

TEST_F(RootWindows, AspirationWindowOpensFullyPastTenFifty) {
  struct OpenCase {
    const char* fen;
    int depth;  // the iteration whose score leaves the window it would have had
  };
  const OpenCase cases[] = {
      // A queen and a rook up, the mate found at depth 5: beta was open.
      {"4k3/pp6/8/8/8/8/PPP5/1KQR4 w - - 0 1", 5},
      // A queen and a rook down, 60 worse at depth 6: alpha was open.
      {"1r1qk3/pp6/8/8/8/8/PPP5/1K6 w - - 0 1", 6},
  };
  for (const OpenCase& c : cases) {
    gWindows.clear();
    gScores.clear();
    Deepen(c.fen, c.depth);
    ASSERT_EQ(gScores.size(), static_cast<size_t>(c.depth - 1)) << c.fen;
    const int before = gScores[c.depth - 3], after = gScores[c.depth - 2];
    ASSERT_GT(std::abs(before), 1050 - 35) << c.fen;
    ASSERT_GT(std::abs(after - before), 35) << c.fen << ": the result leaves the narrow window";
    EXPECT_TRUE(gWindows.empty()) << c.fen << ": " << Shown(gWindows);
  }
}

TEST_F(RootWindows, FailLowLowersAlphaBySeventyThenDoublingStepsUntilOpen) {
  // Black's queen is up: about -930 at depth 3, so the pass at -490 fails and
  // the one at -1050 (or the open window) holds.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "3qk3/pp6/8/8/8/8/PPP5/1K6 w - - 0 1"));
  struct FailLowCase {
    int alpha;
    std::vector<int> alphas;
  };
  const FailLowCase cases[] = {
      {0, {-70, -210, -490, -1050}},    // -1050 itself stays
      {-1, {-71, -211, -491, -32000}},  // -1051 opens
  };
  for (const FailLowCase& c : cases) {
    ClearTranspositionTable();
    gWindows.clear();
    Move moves[kMaxMoves];
    int64_t scores[kMaxMoves];
    int count = PrepareMoves(line.Now(), moves, scores);
    PrincipalVariation pv{};
    int score = RootSearch(gMainSearchThread, line.Now(), count, moves, scores, 3, c.alpha, c.alpha + 70, kNoLimit,
                           kNoLimit, pv);
    EXPECT_GT(score, -1050);
    EXPECT_LE(score, -491);
    std::vector<Window> expected;
    for (int alpha : c.alphas) expected.push_back({3, alpha, c.alpha + 70});
    EXPECT_EQ(gWindows, expected) << Shown(gWindows);
  }
}

TEST_F(RootWindows, ANewBestMoveGoesToTheFrontAndTheMovesBeforeItShiftUp) {
  // Only Rxd5 scores above 0; it starts fifth and must end first, with the
  // four before it following in their order and their scores beside them.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1"));
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  int count = PrepareMoves(line.Now(), moves, scores);
  ASSERT_GT(count, 8);
  ASSERT_EQ(NameOfMove(moves[0]), "d1d5");
  std::rotate(moves, moves + 1, moves + 5);
  std::rotate(scores, scores + 1, scores + 5);
  ASSERT_EQ(NameOfMove(moves[4]), "d1d5");
  Move expected[kMaxMoves];
  int64_t expectedScores[kMaxMoves];
  for (int i = 0; i < count; ++i) {
    int from = i == 0 ? 4 : i <= 4 ? i - 1 : i;
    expected[i] = moves[from];
    expectedScores[i] = scores[from];
  }
  PrincipalVariation pv{};
  EXPECT_GT(RootSearch(gMainSearchThread, line.Now(), count, moves, scores, 3, 0, 32000, kNoLimit, kNoLimit, pv), 0);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(NameOfMove(moves[i]), NameOfMove(expected[i])) << "place " << i;
    EXPECT_EQ(scores[i], expectedScores[i]) << "place " << i;
  }
  EXPECT_TRUE(gWindows.empty()) << Shown(gWindows);
}

}  // namespace
