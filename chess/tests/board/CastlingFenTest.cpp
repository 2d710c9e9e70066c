// Castling fields of any start: X-FEN (KQkq, a file letter where that would
// name another rook) and Shredder-FEN (the rooks' files), the rights that
// cannot be and the notes that name them, and the keys of the rights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Castling.h"
#include "Fen.h"
#include "HashCodes.h"
#include "PositionChecks.h"

namespace {

GameBoard Read(const char* text, std::vector<std::string>* notes = nullptr) {
  GameBoard board;
  FenError error;
  EXPECT_TRUE(ReadFEN(text, board, error, notes)) << text << ": " << error.message;
  return board;
}

// Every text writes back as it was read, in its own notation, with a sound record.
TEST(CastlingFen, RoundTripsInBothNotations) {
  const char* texts[] = {
      // Shredder-FEN: the files of the castling rooks.
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1",
      "rkr5/8/8/8/8/8/8/RKR5 b CAc - 0 1",
      "5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w Gg - 0 1",
      // X-FEN: KQkq for the outermost rooks.
      kStandardStartFEN,
      "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
      "rk6/p7/8/8/8/8/P7/RK6 w Qq - 0 1",
      "2r1kr2/8/8/8/8/8/8/2R1KR2 b Kq - 0 1",
      // X-FEN with a file letter: another rook stands outside the castling one.
      "4k3/8/8/8/8/8/8/R1R1K2R w KC - 0 1",
      "rr2k3/8/8/8/8/8/8/4K3 b b - 0 1",
      "1r2k1rr/8/8/8/8/8/8/4K3 w gq - 0 1",
  };
  for (const char* text : texts) {
    const GameBoard board = Read(text);
    EXPECT_EQ(FENFromBoard(board), text);
    EXPECT_EQ(PositionFault(board), "") << text;
  }
}

TEST(CastlingFen, NamesTheCastlingRooksAndTheLayout) {
  const struct {
    const char* text;
    uint8_t rooks[2][2];  // [colour][king's side, queen's side]
    bool anyFile;
  } cases[] = {
      {kStandardStartFEN, {{H8, A8}, {H1, A1}}, false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", {{H8, A8}, {H1, A1}}, false},
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", {{D8, B8}, {D1, B1}}, true},
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w KQkq - 0 1", {{D8, B8}, {D1, B1}}, true},
      {"4k3/8/8/8/8/8/8/R1R1K2R w KC - 0 1", {{H8, A8}, {H1, C1}}, true},
      // A king between corner rooks off the e-file castles by the any-file rules.
      {"r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", {{H8, A8}, {H1, A1}}, true},
  };
  for (const auto& c : cases) {
    Read(c.text);
    for (int colour : {Black, White}) {
      EXPECT_EQ(gCastling.rookSquare[colour][kKingSide], c.rooks[colour][0]) << c.text;
      EXPECT_EQ(gCastling.rookSquare[colour][kQueenSide], c.rooks[colour][1]) << c.text;
    }
    EXPECT_EQ(gCastling.anyFile, c.anyFile) << c.text;
  }
  Read(kStandardStartFEN);  // leaves chess's layout behind
}

// The key is a function of the position: the notation does not enter it, the rook of each right does.
TEST(CastlingFen, KeysFollowTheRightsNotTheNotation) {
  EXPECT_EQ(Read("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1").hashKey,
            Read(kStandardStartFEN).hashKey);
  EXPECT_EQ(Read("1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1").hashKey,
            Read("1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w KQkq - 0 1").hashKey);
  // Same men, the right held by the rook on c1 or on a1: two positions.
  const uint64_t innerRook = Read("4k3/8/8/8/8/8/8/R1R1K2R w KC - 0 1").hashKey;
  const uint64_t outerRook = Read("4k3/8/8/8/8/8/8/R1R1K2R w KQ - 0 1").hashKey;
  const uint64_t noRight = Read("4k3/8/8/8/8/8/8/R1R1K2R w K - 0 1").hashKey;
  EXPECT_NE(innerRook, outerRook);
  EXPECT_EQ(innerRook ^ noRight, gCastleRookFileHashCode[White][2]);
  EXPECT_EQ(outerRook ^ noRight, gCastleQSideHashCode[White]);
  // No right left: the key does not depend on where the rights were.
  EXPECT_EQ(Read("1rkr4/8/8/8/8/8/8/1RKR4 w - - 0 1").hashKey, Read("1rkr4/8/8/8/8/8/8/1RKR4 w DBdb - 0 1").hashKey ^
                                                                    gCastleRookFileHashCode[White][1] ^
                                                                    gCastleRookFileHashCode[White][3] ^
                                                                    gCastleRookFileHashCode[Black][1] ^
                                                                    gCastleRookFileHashCode[Black][3]);
  for (int colour : {Black, White}) {
    for (int file = 1; file < 7; ++file) {
      EXPECT_NE(gCastleRookFileHashCode[colour][file], gCastleKSideHashCode[colour]);
      EXPECT_NE(gCastleRookFileHashCode[colour][file], gCastleQSideHashCode[colour]);
    }
  }
}

// Each kind of right that cannot be is dropped with its note; the rest of the field stands.
TEST(CastlingFen, DropsEveryImpossibleRightAndSaysWhy) {
  const struct {
    const char* text;
    const char* written;
    std::vector<std::string> notes;
  } cases[] = {
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", "4k3/8/8/8/8/8/4K3/R6R w - - 0 1",
       {"castling right K dropped: the white king is not on its first rank",
        "castling right Q dropped: the white king is not on its first rank"}},
      {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
       {"castling right Q dropped: no white rook on the queen's side of the king"}},
      {"r3k3/8/8/8/8/8/8/4K3 b kq - 0 1", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1",
       {"castling right k dropped: no black rook on the king's side of the king"}},
      {"4k3/8/8/8/8/8/8/4K2R w HB - 0 1", "4k3/8/8/8/8/8/8/4K2R w H - 0 1",
       {"castling right B dropped: no white rook on b1"}},
      {"4k3/8/8/8/8/8/8/r3K2R w HA - 0 1", "4k3/8/8/8/8/8/8/r3K2R w H - 0 1",
       {"castling right A dropped: no white rook on a1"}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w c - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1",
       {"castling right c dropped: no black rook on c8"}},
      // The king not between two castling rooks: a second right on one side.
      {"4k3/8/8/8/8/8/8/K5RR w HG - 0 1", "4k3/8/8/8/8/8/8/K5RR w H - 0 1",
       {"castling right G dropped: White already castles on the king's side"}},
      {"4k3/8/8/8/8/8/8/K5RR w KQ - 0 1", "4k3/8/8/8/8/8/8/K5RR w K - 0 1",
       {"castling right Q dropped: no white rook on the queen's side of the king"}},
      // More than two a side.
      {"r2rk2r/8/8/8/8/8/8/R2RK2R w KQDkqd - 0 1", "r2rk2r/8/8/8/8/8/8/R2RK2R w KQkq - 0 1",
       {"castling right D dropped: White already castles on the queen's side",
        "castling right d dropped: Black already castles on the queen's side"}},
      // Letters that are no castling; the same right twice is no fault.
      {"r3k2r/8/8/8/8/8/8/R3K2R w K-xqKZ1", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
       {"castling field: - is not a castling letter; dropped", "castling field: x is not a castling letter; dropped",
        "castling field: Z is not a castling letter; dropped", "castling field: 1 is not a castling letter; dropped"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notes;
    const GameBoard board = Read(c.text, &notes);
    EXPECT_EQ(FENFromBoard(board), c.written) << c.text;
    EXPECT_EQ(notes, c.notes) << c.text;
    EXPECT_EQ(PositionFault(board), "") << c.text;
  }
  std::vector<std::string> notes;
  Read(kStandardStartFEN, &notes);
  EXPECT_TRUE(notes.empty());
  Read("4k3/8/8/8/8/8/8/4K3 w - - 0 1", &notes);
  EXPECT_TRUE(notes.empty());
}

TEST(CastlingFen, ARefusedTextLeavesTheLayoutAlone) {
  Read("1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1");
  GameBoard board;
  FenError error;
  EXPECT_FALSE(ReadFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x HAha - 0 1", board, error));
  EXPECT_EQ(gCastling.rookSquare[White][kKingSide], D1);
  EXPECT_TRUE(gCastling.anyFile);
  Read(kStandardStartFEN);
  EXPECT_FALSE(gCastling.anyFile);
}

}  // namespace
