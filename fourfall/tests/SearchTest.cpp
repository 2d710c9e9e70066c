// Evaluation, search and the computer's choice of move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Board.h"
#include "ComputerMove.h"
#include "Console.h"
#include "Evaluate.h"
#include "FourfallTestSupport.h"
#include "HashTable.h"
#include "Search.h"

namespace {

class FourfallSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitFourfallTables(); }
  void SetUp() override { ClearHashTable(); }
  void TearDown() override { ConsoleRestoreStandardStreams(); }
};

// Random positions of real games: alternate drops into random columns with room,
// stopping before either side completes four.
struct Position {
  CellSet first, second;
  uint64_t key;
  int discs;
};
std::vector<Position> RandomPositions(int count, int minDiscs, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Position> positions;
  while (static_cast<int>(positions.size()) < count) {
    Position p{0, 0, 0, 0};
    int target = minDiscs + static_cast<int>(random() % (41 - minDiscs));
    while (p.discs < target) {
      int column = static_cast<int>(random() % 7);
      uint8_t cell = GetMoveForColumn(p.first | p.second, column);
      if (cell >= kFullColumnMarker) continue;
      CellSet& mover = p.discs % 2 == 0 ? p.first : p.second;
      if (HasConnectedFour(mover | CellBit(cell))) break;
      MakeMove(mover, p.key, cell);
      ++p.discs;
    }
    if (p.discs == target) positions.push_back(p);
  }
  return positions;
}

TEST_F(FourfallSearchTest, EvaluateCountsOpenTwosAndThrees) {
  struct Case {
    std::initializer_list<int> me, opp;
    int ply;
    int64_t score;
  } cases[] = {
      {{}, {}, 3, 0},
      {{0}, {}, 3, 0},     // single discs count nothing
      {{0, 1}, {}, 3, 1},  // one open two
      {{}, {0, 1}, 3, -1},
      {{0, 1, 2}, {}, 3, 996},  // three with the fourth playable: a win
      {{0, 1, 2}, {}, 7, 992},
      {{0, 1, 2}, {3, 4}, 3, -1},     // blocked; opp's two on {3, 4, 5, 6} counts
      {{8, 9, 10}, {0, 1, 2}, 5, 0},  // unsupported three counts 2 against opp's 3 and 2
      {{8, 9}, {0, 1, 2}, 5, -2},
      {{8, 9, 10}, {0, 1, 2, 3}, 5, 994},  // the same three once cell 11 is supported
      {{0, 8, 16, 24}, {32}, 1, 0},        // a completed four adds nothing
  };
  for (const Case& c : cases) {
    CellSet me = Cells(c.me), opp = Cells(c.opp);
    EXPECT_EQ(Evaluate(me, opp, c.ply), c.score);
    EXPECT_EQ(ReferenceEvaluate(me, opp, c.ply), c.score);
  }
}

TEST_F(FourfallSearchTest, EvaluateAgreesWithTheLineByLineRuleOnRandomPositions) {
  for (const Position& p : RandomPositions(3000, 0, 11)) {
    ASSERT_EQ(Evaluate(p.first, p.second, 2), ReferenceEvaluate(p.first, p.second, 2));
    ASSERT_EQ(Evaluate(p.second, p.first, 5), ReferenceEvaluate(p.second, p.first, 5));
    ASSERT_EQ(IHaveAWinningMove(p.first, p.second), ReferenceHasWinningMove(p.first, p.second));
    ASSERT_EQ(IHaveAWinningMove(p.second, p.first), ReferenceHasWinningMove(p.second, p.first));
  }
}

TEST_F(FourfallSearchTest, EvaluateAgreesWithTheLineByLineRuleOnScatteredSets) {
  // Discs anywhere, with holes below them: the rules only look at lines and landing cells.
  std::mt19937_64 random(3);
  for (int i = 0; i < 3000; ++i) {
    CellSet a = random() & random() & kBoardCells;
    CellSet b = random() & random() & kBoardCells & ~a;
    ASSERT_EQ(Evaluate(a, b, 4), ReferenceEvaluate(a, b, 4));
    ASSERT_EQ(IHaveAWinningMove(a, b), ReferenceHasWinningMove(a, b));
    ASSERT_EQ(IHaveAWinningMove(b, a), ReferenceHasWinningMove(b, a));
  }
}

TEST_F(FourfallSearchTest, SearchWithTableAndPruningGivesThePlainNegamaxValue) {
#ifdef QUENLARK_SANITIZED
  const int positions = 12, depth = 4;
#else
  const int positions = 40, depth = 5;
#endif
  for (const Position& p : RandomPositions(positions, 18, 5)) {
    CellSet me = p.discs % 2 == 0 ? p.first : p.second;
    CellSet opp = p.discs % 2 == 0 ? p.second : p.first;
    ClearHashTable();
    EXPECT_EQ(Search(me, opp, p.key, -2000, 2000, depth, 1), ReferenceSearch(me, opp, depth, 1)) << p.discs;

    // The root: best over the drops, an immediate four counting 999.
    int64_t best = -2000;
    for (int column = 0; column < 7; ++column) {
      uint8_t cell = GetMoveForColumn(me | opp, column);
      if (cell >= kFullColumnMarker) continue;
      CellSet child = me | CellBit(cell);
      int64_t value = HasConnectedFour(child) ? 999 : -ReferenceSearch(opp, child, depth - 1, 1);
      best = std::max(best, value);
    }
    if (best == -2000) best = 0;
    ClearHashTable();
    uint8_t move;
    EXPECT_EQ(GetComputerMove(me, opp, p.key, depth - 1, move), best) << p.discs;
    ASSERT_NE(move, kNoMove);
    CellSet chosen = me | CellBit(move);
    int64_t chosenValue = HasConnectedFour(chosen) ? 999 : -ReferenceSearch(opp, chosen, depth - 1, 1);
    EXPECT_EQ(chosenValue, best) << p.discs;
  }
}

// A full board without four in a row, the first player's drops first.
const char* const kDrawnGame = "156773731413476534472373522264422156165561";

// The root's choice replayed with exact values: each deepening step walks the list,
// a strictly better move becomes the choice and, when frontToBack, moves to the front.
uint8_t ReplayRootChoice(CellSet me, CellSet opp, int maxDepth, bool frontToBack) {
  uint8_t list[7];
  int count = LegalMoves(me, opp, list);
  uint8_t choice = kNoMove;
  for (int depth = 1; depth <= maxDepth; ++depth) {
    int64_t best = -2000;
    choice = list[0];
    for (int j = 0; j < count; ++j) {
      CellSet child = me | CellBit(list[j]);
      if (HasConnectedFour(child)) {
        choice = list[j];
        break;
      }
      int64_t value = -ReferenceSearch(opp, child, depth, 1);
      if (value > best) {
        choice = list[j];
        if (frontToBack) PutMoveFirst(list, j);
        best = value;
      }
    }
  }
  return choice;
}

TEST_F(FourfallSearchTest, EarlierBestMovesAreSearchedFirstSoTheyWinTies) {
#ifdef QUENLARK_SANITIZED
  const int positions = 25;
#else
  const int positions = 60;
#endif
  int decidedByTheOrder = 0;
  for (const Position& p : RandomPositions(positions, 14, 17)) {
    CellSet me = p.discs % 2 == 0 ? p.first : p.second;
    CellSet opp = p.discs % 2 == 0 ? p.second : p.first;
    ClearHashTable();
    uint8_t move;
    GetComputerMove(me, opp, p.key, 3, move);
    uint8_t expected = ReplayRootChoice(me, opp, 3, true);
    EXPECT_EQ(move, expected) << p.discs;
    if (ReplayRootChoice(me, opp, 3, false) != expected) ++decidedByTheOrder;
  }
  EXPECT_GT(decidedByTheOrder, 0);  // the positions do tell the two orders apart
}

TEST_F(FourfallSearchTest, SearchStopsAtDepthZeroAndScoresAFullBoardZero) {
  CellSet x, o;
  uint64_t key;
  ASSERT_TRUE(PlayColumns("4453", x, o, key));
  EXPECT_EQ(Search(x, o, key, -2000, 2000, 0, 3), Evaluate(x, o, 3));
  ResetSearchNodeCount();
  Search(x, o, key, -2000, 2000, -1, 3);
  EXPECT_EQ(SearchNodeCount(), 1u);

  ASSERT_TRUE(PlayColumns(kDrawnGame, x, o, key));
  EXPECT_EQ(Search(x, o, key, -2000, 2000, 4, 1), 0);
  EXPECT_EQ(sTT[key & kHashIndexMask].bound, 0);  // nothing stored for a full board
}

TEST_F(FourfallSearchTest, SearchSeesAWinNextMoveFromTheTop) {
  // X (to move) has 0, 1, 2 on the bottom row: a win next move at ply 3 is 996.
  CellSet x, o;
  uint64_t key;
  ASSERT_TRUE(PlayColumns("172737", x, o, key));
  EXPECT_EQ(Search(x, o, key, -2000, 2000, 3, 3), 996);
  EXPECT_EQ(Search(x, o, key, -2000, 500, 3, 3), 996);  // at or above beta: returned at once
}

TEST_F(FourfallSearchTest, ColumnsAreTriedFromZeroToSixAndTheFirstCutoffIsReturned) {
  // At depth 1 every child is a leaf scored exactly, so a cutoff returns the score of
  // the first column that reaches beta, and the columns after it are never visited.
  for (const char* drops : {"12344321", "3344"}) {
    CellSet first, second;
    uint64_t key;
    ASSERT_TRUE(PlayColumns(drops, first, second, key));
    ASSERT_FALSE(IHaveAWinningMove(first, second)) << drops;
    int64_t leaf[7];
    std::set<int64_t> distinct;
    for (int column = 0; column < 7; ++column) {
      uint8_t cell = GetMoveForColumn(first | second, column);
      ASSERT_LT(cell, kFullColumnMarker);
      leaf[column] = -Evaluate(second, first | CellBit(cell), 2);
      distinct.insert(leaf[column]);
    }
    ASSERT_GE(distinct.size(), 4u) << drops << ": the leaves must tell the columns apart";
    for (int64_t beta : distinct) {
      int cut = 0;
      while (leaf[cut] < beta) ++cut;
      ClearHashTable();
      ResetSearchNodeCount();
      EXPECT_EQ(Search(first, second, key, beta - 1, beta, 1, 1), leaf[cut]) << drops << " beta " << beta;
      EXPECT_EQ(SearchNodeCount(), static_cast<uint64_t>(cut + 2)) << drops << " beta " << beta;
      EXPECT_EQ(sTT[key & kHashIndexMask].bound, kLowerBound) << drops << " beta " << beta;
      EXPECT_EQ(sTT[key & kHashIndexMask].score, leaf[cut]) << drops << " beta " << beta;
    }
  }
}

TEST_F(FourfallSearchTest, AWinNextMoveIsSeenBeforeTheTableIsConsulted) {
  // X to move holds 0, 1, 2 with cell 3 playable: a win at ply 3 is 996.
  CellSet x, o;
  uint64_t key;
  ASSERT_TRUE(PlayColumns("172737", x, o, key));
  struct Case {
    int64_t stored;
    uint8_t bound;
    int64_t alpha, beta;
    int64_t result;
    uint64_t nodes;
    const char* why;
  } cases[] = {
      // The win reaches beta: returned before the (misleading) entry is read.
      {5, kExactBound, -2000, 500, 996, 1, "win at or above beta"},
      {5, kExactBound, -2000, 996, 996, 1, "win exactly at beta"},
      // Below beta the search goes on with alpha raised to the win, and the look-up
      // sees that alpha: an upper bound at or under it is taken as it stands.
      {10, kUpperBound, -2000, 2000, 10, 1, "upper bound under the raised alpha"},
  };
  for (const Case& c : cases) {
    ClearHashTable();
    SaveInHashTable(key, c.stored, 20, 3, c.bound);
    ResetSearchNodeCount();
    EXPECT_EQ(Search(x, o, key, c.alpha, c.beta, 3, 3), c.result) << c.why;
    EXPECT_EQ(SearchNodeCount(), c.nodes) << c.why;
    EXPECT_EQ(sTT[key & kHashIndexMask].score, c.stored) << c.why;  // nothing stored over it
  }
}

TEST_F(FourfallSearchTest, ComputerMoveCases) {
  const int64_t kOrdinary = 5000;  // any score short of a win or a loss
  struct Case {
    const char* drops;
    bool otherSideMoves;  // hand the move to the side that made the last drop
    int maxDepth;
    int64_t score;
    uint8_t move;
    const char* output;
  } cases[] = {
      // O holds 3, 4, 5 and completes four on cell 2 (column 3).
      {"1425761", false, 12, 999, 2, ""},
      // X holds 0, 1, 2: O must take cell 3.
      {"17273", false, 8, kOrdinary, 3, ""},
      // No deepening at all.
      {"1425761", false, 0, 0, kNoMove, ""},
      // X, the opponent, has connected four already.
      {"1727374", false, 12, -999, kNoMove, " GetComputerMove: opponent has already won\n"},
      // The side to move has connected four itself.
      {"1727374", true, 12, 0, kNoMove, " GetComputerMove: illegal position\n"},
      // Nowhere to drop.
      {kDrawnGame, false, 12, 0, kNoMove, ""},
  };
  for (const Case& c : cases) {
    CellSet first, second;
    uint64_t key;
    ASSERT_TRUE(PlayColumns(c.drops, first, second, key)) << c.drops;
    bool secondToMove = (std::string(c.drops).size() % 2 == 1) != c.otherSideMoves;
    CellSet me = secondToMove ? second : first;
    CellSet opp = secondToMove ? first : second;
    ClearHashTable();
    ConsoleRedirectForTest("");
    uint8_t move = 0;
    int64_t score = GetComputerMove(me, opp, key, c.maxDepth, move);
    EXPECT_EQ(ConsoleTakeOutput(), c.output) << c.drops;
    ConsoleRestoreStandardStreams();
    if (c.score == kOrdinary)
      EXPECT_LT(std::abs(score), kMateThreshold) << c.drops;
    else
      EXPECT_EQ(score, c.score) << c.drops;
    EXPECT_EQ(move, c.move) << c.drops;
  }
}

}  // namespace
