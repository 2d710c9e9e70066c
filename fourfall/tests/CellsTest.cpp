// The fixed tables, the key codes and the board operations.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <set>
#include <vector>

#include "Board.h"
#include "FourfallTestSupport.h"
#include "HashCodes.h"

namespace {

class FourfallCellsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitFourfallTables(); }
};

TEST_F(FourfallCellsTest, FourBitsAreExactlyTheSixtyNineLinesOfTheBoard) {
  // Every run of four in a row, column or diagonal, found by walking the grid.
  std::set<CellSet> expected;
  const int directions[4][2] = {{0, 1}, {1, 0}, {1, 1}, {-1, 1}};  // row step, column step
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 7; ++column) {
      for (const auto& d : directions) {
        CellSet line = 0;
        bool inside = true;
        for (int i = 0; i < 4; ++i) {
          int r = row + d[0] * i;
          int c = column + d[1] * i;
          if (r < 0 || r > 5 || c < 0 || c > 6)
            inside = false;
          else
            line |= CellBit(r * 8 + c);
        }
        if (inside) expected.insert(line);
      }
    }
  }
  std::set<CellSet> actual(std::begin(gFourBits), std::end(gFourBits));
  EXPECT_EQ(actual.size(), 69u);  // no line twice
  EXPECT_EQ(actual, expected);
  for (CellSet line : gFourBits) EXPECT_EQ(std::popcount(line), 4);
}

TEST_F(FourfallCellsTest, FourBitsKeepTheOrderOfTheDataList) {
  struct Case {
    int index;
    std::initializer_list<int> cells;
  } cases[] = {
      {0, {0, 8, 16, 24}},   {20, {22, 30, 38, 46}}, {21, {0, 1, 2, 3}},    {44, {43, 44, 45, 46}},
      {45, {30, 21, 12, 3}}, {56, {43, 34, 25, 16}}, {57, {24, 17, 10, 3}}, {68, {43, 36, 29, 22}},
  };
  for (const Case& c : cases) EXPECT_EQ(gFourBits[c.index], Cells(c.cells)) << c.index;
}

TEST_F(FourfallCellsTest, ColumnBitsHoldTheSixCellsAndTheMarker) {
  for (int column = 0; column < 7; ++column) {
    EXPECT_EQ(gColumnBits[column], 0x0100010101010101ULL << column) << column;
  }
}

TEST_F(FourfallCellsTest, HashCodesAreOddDistinctAndDrawnInterleaved) {
  std::set<uint64_t> codes;
  for (int row = 0; row < 2; ++row) {
    for (int cell = 0; cell < 64; ++cell) {
      EXPECT_EQ(gHashCode[row][cell] & 1, 1u);
      codes.insert(gHashCode[row][cell]);
    }
  }
  EXPECT_EQ(codes.size(), 128u);

  // The first cell of row 0 takes draws 1-4, the first cell of row 1 draws 5-8.
  std::srand(515197);
  uint64_t draws[2] = {0, 0};
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) {
      uint64_t r = (static_cast<uint64_t>(std::rand()) * 65536) >> 31;
      draws[row] = (draws[row] << 16) | r;
    }
  }
  EXPECT_EQ(gHashCode[0][0], draws[0] | 1);
  EXPECT_EQ(gHashCode[1][0], draws[1] | 1);

  uint64_t before = gHashCode[1][63];
  InitHashCodes();  // seeded, so drawing again gives the same codes
  EXPECT_EQ(gHashCode[1][63], before);
}

TEST_F(FourfallCellsTest, DiscsLandOnTheLowestEmptyCell) {
  struct Case {
    const char* drops;
    int column;
    int landing;
  } cases[] = {
      {"", 0, 0},        {"", 6, 6},        {"4", 3, 11},       {"4", 4, 4},       {"44444", 3, 43},
      {"444444", 3, 59}, {"111111", 0, 56}, {"7777777", 6, -1}, {"777777", 6, 62}, {"12121", 0, 24},
  };
  for (const Case& c : cases) {
    CellSet first, second;
    uint64_t key;
    bool legal = PlayColumns(c.drops, first, second, key);
    if (c.landing < 0) {  // a seventh disc does not fit
      EXPECT_FALSE(legal) << c.drops;
      continue;
    }
    ASSERT_TRUE(legal) << c.drops;
    EXPECT_EQ(GetMoveForColumn(first | second, c.column), c.landing) << c.drops;
  }
}

TEST_F(FourfallCellsTest, LegalMovesSkipFullColumnsInColumnOrder) {
  struct Case {
    const char* drops;
    std::vector<int> moves;
  } cases[] = {
      {"", {0, 1, 2, 3, 4, 5, 6}},
      {"444444", {0, 1, 2, 4, 5, 6}},
      {"1111114444447777772", {9, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    CellSet first, second;
    uint64_t key;
    ASSERT_TRUE(PlayColumns(c.drops, first, second, key));
    uint8_t list[7];
    int count = LegalMoves(first, second, list);
    EXPECT_EQ(std::vector<int>(list, list + count), c.moves) << c.drops;
  }
}

TEST_F(FourfallCellsTest, IsDrawnOnlyWhenAllFortyTwoCellsAreTaken) {
  CellSet full = kBoardCells;
  EXPECT_FALSE(IsDrawn(0, 0));
  EXPECT_TRUE(IsDrawn(full & 0x5555555555555555ULL, full & ~0x5555555555555555ULL));
  EXPECT_TRUE(IsDrawn(full, 0));  // four in a row is not its business
  for (int cell = 0; cell < 47; ++cell) {
    if (!(kBoardCells & CellBit(cell))) continue;
    EXPECT_FALSE(IsDrawn(full & ~CellBit(cell), 0)) << cell;
  }
}

TEST_F(FourfallCellsTest, KeyParityFollowsTheDiscCountWhateverTheOrder) {
  const char* games[] = {"4453627173", "1234567123456712", "7777776666665"};
  for (const char* drops : games) {
    CellSet first = 0, second = 0;
    uint64_t key = 0;
    uint64_t fromRows = 0;
    for (int i = 0; drops[i]; ++i) {
      uint8_t cell = GetMoveForColumn(first | second, drops[i] - '1');
      MakeMove(i % 2 == 0 ? first : second, key, cell);
      fromRows ^= gHashCode[i % 2][cell];
      EXPECT_EQ(key & 1, static_cast<uint64_t>((i + 1) % 2)) << drops << " after " << i + 1;
    }
    // Whatever the order, the first player's codes come from row 0, the second's from row 1.
    EXPECT_EQ(key, fromRows) << drops;
  }

  // Two orders of the same drops reach the same key.
  CellSet a1, b1, a2, b2;
  uint64_t k1, k2;
  ASSERT_TRUE(PlayColumns("1234", a1, b1, k1));
  ASSERT_TRUE(PlayColumns("3214", a2, b2, k2));
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(k1, k2);
}

TEST_F(FourfallCellsTest, HasConnectedFourFindsEveryLineAndNoWrappedOne) {
  for (CellSet line : gFourBits) {
    EXPECT_TRUE(HasConnectedFour(line));
    for (CellSet rest = line; rest; rest &= rest - 1) {
      EXPECT_FALSE(HasConnectedFour(line & ~(rest & -rest)));  // one cell taken out
    }
  }
  struct Case {
    std::initializer_list<int> cells;
    bool four;
  } cases[] = {
      {{5, 6, 8, 9}, false},                                // across the end of a row
      {{4, 5, 6, 8}, false},    {{30, 37, 44, 51}, false},  // a diagonal running off the top
      {{6, 14, 22, 40}, false}, {{0, 9, 18, 27, 5}, true},    {{3, 10, 17, 24}, true},
      {{6, 13, 20, 27}, true},  {{0, 1, 2, 8, 9, 10}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasConnectedFour(Cells(c.cells)), c.four);
}

TEST_F(FourfallCellsTest, FillableMeansExactlyTheLandingCell) {
  struct Case {
    int cell;
    std::initializer_list<int> occupied;
    bool fillable;
  } cases[] = {
      {0, {}, true},
      {8, {}, false},
      {8, {0}, true},
      {16, {0}, false},
      {3, {0, 1, 2}, true},
      {11, {0, 1, 2}, false},
      {46, {6, 14, 22, 30, 38}, true},
      {0, {0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFillableNextMove(CellBit(c.cell), Cells(c.occupied)), c.fillable) << c.cell;
  }
}

TEST_F(FourfallCellsTest, WinningMoveNeedsThreeUnblockedAndASupportedFourth) {
  struct Case {
    std::initializer_list<int> me, opp;
    bool wins;
  } cases[] = {
      {{0, 1, 2}, {}, true},             // row 0, cell 3 free
      {{1, 2, 3}, {0}, true},            // cell 4 still free
      {{0, 1, 2}, {3}, false},           // blocked
      {{8, 9, 10}, {0, 1, 2}, false},    // cell 11 hangs over an empty cell 3
      {{8, 9, 10}, {0, 1, 2, 3}, true},  // now it is supported
      {{0, 8, 16}, {}, true},            // a column
      {{0, 8, 16}, {24}, false},
      {{0, 9, 18}, {1, 2, 3, 10, 11, 19, 26}, true},  // diagonal needs cell 27
      {{0, 9, 18}, {1, 2, 3, 10, 11, 26}, false},     // cell 27 not yet reachable
      {{0, 1}, {}, false},
      // Sets need not obey gravity: the fourth cell 19 sits over a taken 11 but the
      // lowest empty cell of its column is 3.
      {{16, 17, 18}, {0, 1, 2, 8, 9, 10, 11}, false},
      {{16, 17, 18}, {0, 1, 2, 3, 8, 9, 10, 11}, true},
  };
  for (const Case& c : cases) {
    CellSet me = Cells(c.me), opp = Cells(c.opp);
    EXPECT_EQ(IHaveAWinningMove(me, opp), c.wins);
    EXPECT_EQ(ReferenceHasWinningMove(me, opp), c.wins);
  }
}

TEST_F(FourfallCellsTest, PutMoveFirstShiftsOnlyTheEarlierEntries) {
  struct Case {
    int j;
    std::vector<int> after;
  } cases[] = {
      {0, {10, 11, 12, 13, 14}},
      {3, {13, 10, 11, 12, 14}},
      {4, {14, 10, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    uint8_t list[5] = {10, 11, 12, 13, 14};
    PutMoveFirst(list, c.j);
    EXPECT_EQ(std::vector<int>(list, list + 5), c.after) << c.j;
  }
}

}  // namespace
