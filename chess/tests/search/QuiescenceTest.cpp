#include <gtest/gtest.h>

#include "Evaluate.h"
#include "Quiescence.h"
#include "Search.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"

namespace {

// White to move after 1. f3 e5 2. g4 Qh4#: in check with no evasion, no capture.
constexpr const char* kFoolsMate = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";

int FullEvaluation(const GameBoard& board) {
  GameBoard scratch = board;
  return Evaluate(scratch, -32000, 32000);
}

TEST(Quiescence, ChecksAreAnsweredOnlyAtBudgetsTwentySevenAndTwentyFive) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kFoolsMate));
  const int standPat = FullEvaluation(line.Now());
  struct BudgetCase {
    int qdepth;
    bool answersCheck;
  };
  const BudgetCase cases[] = {{27, true}, {26, false}, {25, true}, {24, false}, {1, false}, {0, false}};
  for (const BudgetCase& c : cases) {
    int score = QuiescenceSearch(gMainSearchThread, line.Now(), c.qdepth, -32000, 32000, 4);
    EXPECT_EQ(score, c.answersCheck ? 4 - 10000 : standPat) << "qdepth " << c.qdepth;
  }
}

TEST(Quiescence, EvasionsAreSearchedInCheck) {
  // The bishop's check is answered by taking it; at 26 the node stands pat instead.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/8/8/8/8/8/3b4/3QK3 w - - 0 1"));
  int atEntry = QuiescenceSearch(gMainSearchThread, line.Now(), 27, -32000, 32000, 0);
  EXPECT_GT(atEntry, 900);
  EXPECT_GT(atEntry, FullEvaluation(line.Now()));
}

TEST(Quiescence, StandPatAtOrAboveBetaReturnsAtOnce) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/8/8/3q4/4P3/8/8/3QK3 w - - 0 1"));
  for (int qdepth : {27, 5, 0}) {
    GameBoard scratch = line.Now();
    int e = Evaluate(scratch, -2000, -1999);
    ASSERT_GE(e, -1999);
    uint64_t visits = VisitsOf(gMainSearchThread);
    EXPECT_EQ(QuiescenceSearch(gMainSearchThread, line.Now(), qdepth, -2000, -1999, 0), e) << "qdepth " << qdepth;
    EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u) << "no child searched";
  }
}

TEST(Quiescence, DeltaPruningUnlessAPawnIsOnTheSeventhRank) {
  struct DeltaCase {
    const char* fen;
    int belowAlpha;  // alpha - (e + 1050)
    bool pruned;
  };
  // The mover is two queens' worth behind and has a capture of the queen at hand.
  const DeltaCase cases[] = {
      {"r3k2r/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 1, true},
      {"r3k2r/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 0, false},  // e + 1050 reaches alpha: searched
      {"r3k2r/1P6/8/3q4/4P3/8/8/4K3 w - - 0 1", 1, false},
      // Only the mover's own seventh rank counts: not its second, not the opponent's seventh.
      {"r3k2r/8/8/3q4/4P3/8/P7/4K3 w - - 0 1", 1, true},
      {"r3k2r/8/8/3q4/4P3/8/1p6/4K3 w - - 0 1", 1, true},
      {"r3k2r/1p6/8/3q4/4P3/8/8/4K3 w - - 0 1", 1, true},
      // Black's seventh rank is rank 2.
      {"4k3/8/8/8/4p3/3Q4/1p6/R3K2R b - - 0 1", 1, false},
      {"4k3/8/8/8/4p3/3Q4/8/R3K2R b - - 0 1", 1, true},
      {"4k3/8/8/8/4p3/3Q4/8/R3K2R b - - 0 1", 0, false},
      {"4k3/1p6/8/8/4p3/3Q4/8/R3K2R b - - 0 1", 1, true},
  };
  for (const DeltaCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    // Far above the position's worth the windowed evaluation is the material base.
    GameBoard scratch = line.Now();
    const int e = Evaluate(scratch, 31999, 32000);
    const int alpha = e + 1050 + c.belowAlpha;
    ASSERT_EQ(Evaluate(scratch, alpha, alpha + 1), e) << c.fen;
    uint64_t visits = VisitsOf(gMainSearchThread);
    int score = QuiescenceSearch(gMainSearchThread, line.Now(), 27, alpha, alpha + 1, 0);
    if (c.pruned) {
      EXPECT_EQ(score, e) << c.fen;
      EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u) << c.fen;
    } else {
      EXPECT_GT(VisitsOf(gMainSearchThread) - visits, 1u) << c.fen << " alpha - (e + 1050) = " << c.belowAlpha;
    }
  }
}

TEST(Quiescence, LosingCapturesAreSkipped) {
  struct ExchangeCase {
    const char* fen;
    int children;  // captures searched from the root of the quiescence search
  };
  // Budget 1: each searched capture is one child that only stands pat.
  const ExchangeCase cases[] = {
      // Qxd5 loses the queen to the pawn on e6.
      {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", 0},
      // exd5 wins the knight whatever follows.
      {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", 1},
      // A promotion onto a square the opponent covers is skipped; onto a free one it is searched.
      {"4k3/1P1n4/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", 4},
  };
  for (const ExchangeCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    uint64_t visits = VisitsOf(gMainSearchThread);
    QuiescenceSearch(gMainSearchThread, line.Now(), 1, -32000, 32000, 0);
    EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u + c.children) << c.fen;
  }
}

}  // namespace
