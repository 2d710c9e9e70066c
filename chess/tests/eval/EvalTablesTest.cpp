// The evaluation tables as start-up loads them from the data list.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "Board.h"
#include "DataList.h"
#include "EvalTables.h"
#include "EvalTestSupport.h"

namespace {


TEST(EvalTables, LightSquareFlagsAreUnscaled) {
  EXPECT_EQ(gWhiteSquares[Sq("a1")], 0);
  EXPECT_EQ(gWhiteSquares[Sq("h1")], 1);
  EXPECT_EQ(gWhiteSquares[Sq("a8")], 1);
  EXPECT_EQ(gWhiteSquares[Sq("h8")], 0);
  for (int square = 0; square < 64; ++square) {
    // A square is light when its file and rank numbers add up to an odd number: h1 is 7 + 0 and
    // has flag 1, h8 is 7 + 7 and has flag 0.
    EXPECT_EQ(gWhiteSquares[square], (FileOf(square) + RankOf(square)) % 2) << square;
  }
}

struct TableCase {
  const char* what;
  const int8_t* white;
  const int8_t* black;  // nullptr: one table for both colours
  const char* square;   // seen from White
  int listed;           // the diagram's value
};

TEST(EvalTables, WhiteAndBlackViewsScaledByFourFifths) {
  const TableCase cases[] = {
      {"knight a1", gPieceSquareValue[White][Knight], gPieceSquareValue[Black][Knight], "a1", -20},
      {"knight e5", gPieceSquareValue[White][Knight], gPieceSquareValue[Black][Knight], "e5", 20},
      {"knight b5", gPieceSquareValue[White][Knight], gPieceSquareValue[Black][Knight], "b5", 10},
      {"bishop a3", gPieceSquareValue[White][Bishop], gPieceSquareValue[Black][Bishop], "a3", 10},
      {"bishop h3", gPieceSquareValue[White][Bishop], gPieceSquareValue[Black][Bishop], "h3", -10},
      {"bishop c1", gPieceSquareValue[White][Bishop], gPieceSquareValue[Black][Bishop], "c1", -20},
      {"rook b7", gPieceSquareValue[White][Rook], gPieceSquareValue[Black][Rook], "b7", 30},
      {"rook b8", gPieceSquareValue[White][Rook], gPieceSquareValue[Black][Rook], "b8", 15},
      {"rook d1", gPieceSquareValue[White][Rook], gPieceSquareValue[Black][Rook], "d1", 10},
      {"queen b1", gPieceSquareValue[White][Queen], gPieceSquareValue[Black][Queen], "b1", -10},
      {"queen a7", gPieceSquareValue[White][Queen], gPieceSquareValue[Black][Queen], "a7", 20},
      {"king g1", gKingSquareValue[White], gKingSquareValue[Black], "g1", 30},
      {"king c2", gKingSquareValue[White], gKingSquareValue[Black], "c2", -20},
      {"king e4", gKingSquareValue[White], gKingSquareValue[Black], "e4", -40},
      {"pawn e2", gPawnSquareValue[White], gPawnSquareValue[Black], "e2", -20},
      {"pawn f2", gPawnSquareValue[White], gPawnSquareValue[Black], "f2", 0},
      {"pawn b4", gPawnSquareValue[White], gPawnSquareValue[Black], "b4", -5},
      {"pawn a3", gPawnSquareValue[White], gPawnSquareValue[Black], "a3", 5},
      {"pawn d7", gPawnSquareValue[White], gPawnSquareValue[Black], "d7", 70},
      {"passed b7", gPassedPawnSquareValue[White], gPassedPawnSquareValue[Black], "b7", 110},
      {"passed a7", gPassedPawnSquareValue[White], gPassedPawnSquareValue[Black], "a7", 90},
      {"passed c2", gPassedPawnSquareValue[White], gPassedPawnSquareValue[Black], "c2", 20},
  };
  for (const TableCase& c : cases) {
    int square = Sq(c.square);
    // Whole-number arithmetic that cuts toward zero, as the loaded tables must: 15 gives 12, -5
    // gives -4, and the largest listed value here, 110, gives 88.
    int expected = c.listed * 80 / 100;
    EXPECT_EQ(c.white[square], expected) << c.what << " for White";
    // Black reads the same diagram from its own side: White's e2 is Black's e7.
    EXPECT_EQ(c.black[square ^ 56], expected) << c.what << " for Black";
  }
  // Rank-asymmetric tables really differ between the colours on the same square.
  EXPECT_EQ(gPieceSquareValue[White][Rook][Sq("b7")], 24);
  EXPECT_EQ(gPieceSquareValue[Black][Rook][Sq("b7")], 0);
  EXPECT_EQ(gPawnSquareValue[White][Sq("e2")], -16);
  // A black pawn on e2 is one step from promotion and reads the diagram's e7, hence the 56 that a
  // listed 70 gives.
  EXPECT_EQ(gPawnSquareValue[Black][Sq("e2")], 56);
}

TEST(EvalTables, TruncationTowardZero) {
  // -5 and 5 are not multiples of 5/4: four fifths of them truncate to -4 and 4.
  EXPECT_EQ(gPawnSquareValue[White][Sq("b4")], -4);
  EXPECT_EQ(gPawnSquareValue[White][Sq("a3")], 4);
  EXPECT_EQ(gPieceSquareValue[White][Rook][Sq("c8")], 12);  // 15
}

TEST(EvalTables, EndgameKingShiftedThenScaledOnce) {
  // Listed 0 in the corners, 50 in the centre: (v - 25) * 4 / 5.
  EXPECT_EQ(gKingEndgameSquareValue[Sq("a1")], -20);
  EXPECT_EQ(gKingEndgameSquareValue[Sq("h8")], -20);
  EXPECT_EQ(gKingEndgameSquareValue[Sq("d4")], 20);
  // The shift has to come before the scaling: (10 - 25) * 4 / 5 is -12, whereas scaling 10 to 8
  // first and then taking off 25 would give -17.
  EXPECT_EQ(gKingEndgameSquareValue[Sq("b1")], -12);  // 10
  EXPECT_EQ(gKingEndgameSquareValue[Sq("d1")], 4);    // 30
  EXPECT_EQ(gKingEndgameSquareValue[Sq("d2")], 12);   // 40
  int low = 127, high = -128;
  for (int square = 0; square < 64; ++square) {
    // The type is spelled out because the arguments are an int and an int8_t, from which std::min
    // cannot deduce one common type.
    low = std::min<int>(low, gKingEndgameSquareValue[square]);
    high = std::max<int>(high, gKingEndgameSquareValue[square]);
    // Symmetric table: its vertical mirror is itself, so one table serves both colours.
    EXPECT_EQ(gKingEndgameSquareValue[square], gKingEndgameSquareValue[square ^ 56]);
  }
  EXPECT_EQ(low, -20);
  EXPECT_EQ(high, 20);
}

TEST(EvalTables, UnlistedPieceRowsStayZero) {
  for (int colour = 0; colour < 2; ++colour) {
    // Pawns and kings have tables of their own, so a value other than zero here would mean that
    // list items had landed in the wrong row.
    for (int type : {Empty, Pawn, King}) {
      for (int square = 0; square < 64; ++square) {
        EXPECT_EQ(gPieceSquareValue[colour][type][square], 0) << colour << " " << type << " " << square;
      }
    }
  }
}

// The data list as start-up reads it: 128 multipliers, then the 576 evaluation items.
std::vector<const char*> EvaluationItems() {
  EXPECT_GE(gDataListCount, kDataMagicItems + kDataLightSquareItems + kDataEvalBlockItems);
  // Copies the pointers and not the text, so a test can swap single items without touching the
  // program's own list. Index 0 to 63 are the light-square flags; the other 512 items are eight
  // tables of 64 values.
  return std::vector<const char*>(gDataList + kDataMagicItems,
                                  gDataList + kDataMagicItems + kDataLightSquareItems + kDataEvalBlockItems);
}

TEST(EvalTables, RejectsItemsThatAreNotIntegers) {
  // Several of these would get past a lenient reader such as strtol, which skips leading blanks,
  // accepts a plus sign and stops quietly at trailing text. The loader has to insist that the
  // whole item is a number.
  const char* bad[] = {"", "x", "1.5", "-", "10 ", " 10", "+5", "0x10", "20,"};
  for (const char* text : bad) {
    // The first flag, the first table value, one from the middle of the tables (387) and the very
    // last item, so a loader that stopped checking early would be noticed.
    for (int index : {0, 64, 64 + 5 * 64 + 3, 575}) {
      // A fresh copy for each try, so that exactly one item is bad.
      std::vector<const char*> items = EvaluationItems();
      items[index] = text;
      EXPECT_FALSE(LoadEvaluationTables(items.data())) << "'" << text << "' at " << index;
    }
  }
  std::vector<const char*> items = EvaluationItems();
  items[10] = nullptr;
  EXPECT_FALSE(LoadEvaluationTables(items.data()));
  items = EvaluationItems();
  items[3] = "2";  // a light-square flag is 0 or 1
  EXPECT_FALSE(LoadEvaluationTables(items.data()));
  EXPECT_FALSE(LoadEvaluationTables(nullptr));
  // A rejected list leaves the loaded tables alone.
  EXPECT_EQ(gPieceSquareValue[White][Knight][Sq("e5")], 16);
  EXPECT_EQ(gWhiteSquares[Sq("h1")], 1);
}

TEST(EvalTables, ReloadingTheListGivesTheSameTables) {
  int8_t before[64];
  for (int s = 0; s < 64; ++s) before[s] = gPassedPawnSquareValue[Black][s];
  std::vector<const char*> items = EvaluationItems();
  // The loader must start again from the listed values. Scaling what the tables already hold would
  // shrink them with each load, turning 88 into 70.
  ASSERT_TRUE(LoadEvaluationTables(items.data()));
  for (int s = 0; s < 64; ++s) EXPECT_EQ(gPassedPawnSquareValue[Black][s], before[s]);
}

}  // namespace
