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

// Set-up keys a position by what it is: each castling right that is gone adds
// its code, and the en-passant file enters only when a pawn of the side to move
// can take there. Texts that say the same position in other words key alike.
TEST(HashCodes, SetUpKeyHoldsTheLostRightsAndATakeableEnPassantFile) {
  const uint64_t allRights = KeyOf("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const uint64_t allCodes = gCastleKSideHashCode[White] ^ gCastleQSideHashCode[White] ^
                            gCastleKSideHashCode[Black] ^ gCastleQSideHashCode[Black];
  struct Case {
    const char* fen;
    uint64_t codes;  // what the key holds beyond the text with every right
  };
  const Case castling[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 30", 0},  // the clocks are not part of the position
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", allCodes},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", gCastleQSideHashCode[White] ^ gCastleKSideHashCode[Black]},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qK - 0 1", gCastleQSideHashCode[White] ^ gCastleKSideHashCode[Black]},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", gCastleKSideHashCode[White] ^ gCastleQSideHashCode[Black]},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", gCastleQSideHashCode[Black]},
  };
  for (const Case& c : castling) EXPECT_EQ(KeyOf(c.fen) ^ allRights, c.codes) << c.fen;
  // A right the men cannot use is dropped at set-up and keyed as gone.
  EXPECT_EQ(KeyOf("r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), KeyOf("r3k3/8/8/8/8/8/8/R3K2R w KQq - 0 1"));

  const uint64_t afterE4 = KeyOf("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  const uint64_t afterF5 = KeyOf("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
  const Case enPassant[] = {
      // No black pawn attacks e3: the target is kept in the record but not in the key.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", afterE4},
      // The pawn on e5 attacks f6 and d6: the file of the target enters.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", afterF5 ^ gEnPassantFileHashCode[5]},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", afterF5 ^ gEnPassantFileHashCode[3]},
      // Black pawns on either side of the pawn that passed over.
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", ~KeyOf("4k3/8/8/8/3pP3/8/8/4K3 w - - 0 1") ^ gEnPassantFileHashCode[4]},
      {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", ~KeyOf("4k3/8/8/8/4Pp2/8/8/4K3 w - - 0 1") ^ gEnPassantFileHashCode[4]},
      // A pawn of the side not to move near the target takes nothing.
      {"4k3/8/8/8/4P3/5P2/8/4K3 b - e3 0 1", ~KeyOf("4k3/8/8/8/4P3/5P2/8/4K3 w - - 0 1")},
      // On the a-file only the b-pawn attacks the target, not a pawn on the far edge.
      {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", KeyOf("4k3/8/8/pP6/8/8/8/4K3 w - - 0 1") ^ gEnPassantFileHashCode[0]},
      {"4k3/8/8/p6P/8/8/8/4K3 w - a6 0 1", KeyOf("4k3/8/8/p6P/8/8/8/4K3 w - - 0 1")},
  };
  for (const Case& c : enPassant) EXPECT_EQ(KeyOf(c.fen), c.codes) << c.fen;

  // The start position holds every right and no target: its key is its men's codes
  // alone, the base every book position is keyed from.
  GameBoard start;
  FenError error;
  ASSERT_TRUE(ReadFEN(kStandardStartFEN, start, error));
  uint64_t men = 0;
  for (int square = 0; square < 64; ++square) {
    if (start.squares[square] != Empty) men ^= gPieceHashCode[square < 32 ? White : Black][start.squares[square]][square];
  }
  EXPECT_EQ(start.hashKey, men);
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
