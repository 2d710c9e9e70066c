/*
 * Sets up boards from FEN texts and checks the record they produce: each side's sets and material,
 * the square array, the keys and the names and letters used for printing. The side to move is held
 * in side[0], so swapping sides exchanges the two records.
 */
#include <gtest/gtest.h>


#include "Fen.h"
#include "PieceSymbols.h"
#include "PositionChecks.h"
#include "SquareSets.h"

namespace {


TEST(Board, StartPositionFields) {
  GameBoard board;
  EXPECT_EQ(SetupFromFEN(kStandardStartFEN, board), 0);
  EXPECT_EQ(board.side[0].colour, White);
  EXPECT_EQ(board.side[1].colour, Black);
  for (const BoardSide& side : board.side) {
    // Comes to 3372 for the pieces alone; the eight pawns and the king are not in it.
    EXPECT_EQ(side.material, 2 * 330 + 2 * 331 + 2 * 500 + 1050);
    EXPECT_EQ(side.castling, CastleKingSide | CastleQueenSide);
    EXPECT_EQ(PopCount(side.pieces), 16);
    EXPECT_EQ(PopCount(side.pawns), 8);
  }
  EXPECT_EQ(board.side[0].kingSquare, 4);
  EXPECT_EQ(board.side[1].kingSquare, 60);
  EXPECT_EQ(board.side[0].knights, Squares("b1 g1"));
  EXPECT_EQ(board.side[1].queens, Squares("d8"));
  EXPECT_EQ(board.side[0].byType[Rook - 1], Squares("a1 h1"));
  // byType is indexed by piece type minus one, but slot 5 holds all the side's men.
  EXPECT_EQ(board.side[1].byType[5], board.side[1].pieces);
  EXPECT_EQ(board.occupied, 0xFFFF00000000FFFFULL);
  EXPECT_EQ(board.epSquare, NoSquare);
  EXPECT_EQ(board.halfMoveClock, 0);
  EXPECT_EQ(board.fullMoveNumber, 1);
  EXPECT_EQ(board.parent, nullptr);
  // The array stores the type without the colour: White's queen on d1 and Black's king on e8
  // compare equal to the plain constants.
  EXPECT_EQ(board.squares[3], Queen);
  EXPECT_EQ(board.squares[60], King);
  EXPECT_EQ(board.squares[28], Empty);
  EXPECT_EQ(PositionFault(board), "");
}

TEST(Board, SwapSidesTwiceRestoresTheRecord) {
  GameBoard board, copy;
  SetupFromFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", board);
  copy = board;
  SwapSides(board);
  // The swap flips every bit of the key, so a second swap brings it back; the pawn key does not
  // depend on the side to move.
  EXPECT_EQ(board.hashKey, ~copy.hashKey);
  EXPECT_EQ(board.pawnHashKey, copy.pawnHashKey);
  EXPECT_EQ(board.side[0].colour, Black);
  EXPECT_EQ(PositionFault(board), "");
  SwapSides(board);
  EXPECT_TRUE(SamePosition(board, copy));
}

TEST(Board, SquareNames) {
  EXPECT_STREQ(gSquareName[0], "a1");
  EXPECT_STREQ(gSquareName[7], "h1");
  EXPECT_STREQ(gSquareName[28], "e4");
  EXPECT_STREQ(gSquareName[63], "h8");
  EXPECT_STREQ(gFileName[2], "c");
  EXPECT_STREQ(gRankName[5], "6");
}

TEST(Board, PieceLettersAreUpperCaseForBothColours) {
  GameBoard board;
  SetupFromFEN(kStandardStartFEN, board);
  struct Case {
    const char* square;
    char letter;
  };
  const Case cases[] = {{"a1", 'R'}, {"b1", 'N'}, {"c1", 'B'}, {"d1", 'Q'}, {"e1", 'K'}, {"e2", 'P'},
                        {"e4", ' '}, {"h8", 'R'}, {"g8", 'N'}, {"d8", 'Q'}, {"e8", 'K'}, {"a7", 'P'}};
  for (const Case& c : cases) EXPECT_EQ(PieceSymbolASCII(SquareFromName(c.square), board), c.letter) << c.square;
}

}  // namespace
