#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "Fen.h"
#include "HashCodes.h"

namespace {

uint64_t KeyOf(const char* fen) {
  GameBoard board;
  FenError error;
  EXPECT_TRUE(ReadFEN(fen, board, error)) << fen << ": " << error.message;
  return board.hashKey;
}

TEST(HashCodes, BlackToMoveComplementsTheKey) {
  const char* pairs[][2] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
  };
  for (const auto& pair : pairs) {
    GameBoard white, black;
    FenError error;
    ASSERT_TRUE(ReadFEN(pair[0], white, error));
    ASSERT_TRUE(ReadFEN(pair[1], black, error));
    EXPECT_EQ(black.hashKey, ~white.hashKey) << pair[1];
    EXPECT_EQ(black.pawnHashKey, white.pawnHashKey) << pair[1];
  }
}

TEST(HashCodes, CastlingAndEnPassantFieldsStayOutOfTheSetUpKey) {
  const char* groups[][4] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1",
       "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w qK - 7 30"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b k -"},
  };
  for (const auto& group : groups) {
    for (const char* fen : group) EXPECT_EQ(KeyOf(fen), KeyOf(group[0])) << fen;
  }
  EXPECT_NE(KeyOf(groups[0][0]), KeyOf(groups[1][0]));
}

TEST(HashCodes, TwoRunsGiveIdenticalTables) {
  static uint64_t pieces[2][7][64], files[8], kingSide[2], queenSide[2];
  std::memcpy(pieces, gPieceHashCode, sizeof pieces);
  std::memcpy(files, gEnPassantFileHashCode, sizeof files);
  std::memcpy(kingSide, gCastleKSideHashCode, sizeof kingSide);
  std::memcpy(queenSide, gCastleQSideHashCode, sizeof queenSide);
  std::memset(gPieceHashCode, 0, sizeof pieces);
  InitHashCodes();
  EXPECT_EQ(std::memcmp(pieces, gPieceHashCode, sizeof pieces), 0);
  EXPECT_EQ(std::memcmp(files, gEnPassantFileHashCode, sizeof files), 0);
  EXPECT_EQ(std::memcmp(kingSide, gCastleKSideHashCode, sizeof kingSide), 0);
  EXPECT_EQ(std::memcmp(queenSide, gCastleQSideHashCode, sizeof queenSide), 0);
}

// The codes come from srand(515197) in a fixed order: by piece type, Black's 64 squares
// before White's, then the en-passant files, then Black's and White's castling codes.
TEST(HashCodes, DrawOrderFromTheFixedSeed) {
  srand(515197);
  auto next = [] {
    uint64_t code = 0;
    for (int i = 0; i < 4; ++i) code = (code << 16) | static_cast<uint64_t>(rand() / 32768);
    return code;
  };
  for (int type = Pawn; type <= King; ++type) {
    for (int colour : {Black, White}) {
      for (int square = 0; square < 64; ++square) {
        ASSERT_EQ(gPieceHashCode[colour][type][square], next()) << type << " " << colour << " " << square;
      }
    }
  }
  for (int file = 0; file < 8; ++file) EXPECT_EQ(gEnPassantFileHashCode[file], next()) << file;
  EXPECT_EQ(gCastleKSideHashCode[Black], next());
  EXPECT_EQ(gCastleQSideHashCode[Black], next());
  EXPECT_EQ(gCastleKSideHashCode[White], next());
  EXPECT_EQ(gCastleQSideHashCode[White], next());
  for (int square = 0; square < 64; ++square) {
    EXPECT_EQ(gPieceHashCode[Black][Empty][square], 0u);
    EXPECT_EQ(gPieceHashCode[White][Empty][square], 0u);
  }
}

TEST(HashCodes, CodesAreWellSpread) {
  std::set<uint64_t> codes;
  for (int type = Pawn; type <= King; ++type) {
    for (int colour : {Black, White}) {
      for (int square = 0; square < 64; ++square) codes.insert(gPieceHashCode[colour][type][square]);
    }
  }
  EXPECT_EQ(codes.size(), 768u);
  int ones = 0;
  for (uint64_t code : codes) ones += std::popcount(code);
  EXPECT_NEAR(ones / 768.0, 32.0, 1.0);  // about half the bits set, top bits included
}

}  // namespace
