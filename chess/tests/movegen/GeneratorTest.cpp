// Emission order and order bytes of the four generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MakeMove.h"
#include "MoveGen.h"
#include "MovegenTestSupport.h"

namespace {

using Generator = int (*)(const GameBoard&, Move*);

// One row runs one generator on one position. `moves` and `orders` describe the same stretch of
// the output, so each order byte belongs to the move name at the same place.
struct GeneratorCase {
  const char* what;
  const char* fen;
  Generator generate;
  // The whole list, or, with `tailOnly`, its last moves.
  const char* moves;
  const char* orders;  // nullptr: every order byte 0
  // The length of the whole list, even when only the tail is spelled out. With `tailOnly`, a 0
  // means the length is not checked; without it, a 0 demands an empty list.
  int count;
  bool tailOnly;
};

// Two rows use this position, one for captures and one for quiet moves.
const char* const kKiwipeteBlack = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1";

// The rows expect moves before any legality test: in the double-check row e1e2 is listed although
// the rook on e8 covers the e-file. Captures come in falling order byte, but evasions do not: in
// the blocking-promotions row d7d8q with 105 stands behind three king moves with 0.
const GeneratorCase kGeneratorCases[] = {
    {"start, no captures", kStandardStartFEN, CaptureMoves, "", nullptr, 0, false},
    {"start, quiet moves: knights, double then single pushes", kStandardStartFEN, NonCaptureMoves,
     "b1a3 b1c3 g1f3 g1h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3", nullptr,
     20, false},
    {"captures sorted by victim and attacker, stable", kKiwipete, CaptureMoves,
     "e2a6 f3f6 g2h3 d5e6 e5g6 e5d7 e5f7 f3h3", "29 20 9 9 6 6 6 -3", 8, false},
    {"quiet moves end with king, castling, pawns", kKiwipete, NonCaptureMoves,
     "e1d1 e1f1 e1g1 e1c1 a2a4 g2g4 a2a3 b2b3 g2g3 d5d6", nullptr, 40, true},
    {"Black's captures", kKiwipeteBlack, CaptureMoves, "b4c3 a6e2 h3g2 e6d5 b6d5 f6e4 f6d5", "32 29 9 9 6 6 6", 7,
     false},
    {"Black's quiet moves end with king, castling, pawns", kKiwipeteBlack, NonCaptureMoves,
     "e8d8 e8f8 e8g8 e8c8 c7c5 b4b3 g6g5 c7c6 d7d6", nullptr, 0, true},
    {"queen promotions first, under-promotions last", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", CaptureMoves,
     "b7b8q b7a8q b7c8q f1h2 h1f2 e2f2 b7b8n b7b8b b7b8r b7a8n b7a8b b7a8r b7c8n b7c8b b7c8r",
     "105 105 105 6 6 -5 -105 -105 -105 -105 -105 -105 -105 -105 -105", 15, false},
    {"en passant onto an empty square", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     CaptureMoves, "e5f6", "-1", 1, false},
    {"castling listed in check", "4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", NonCaptureKingMoves,
     "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1", nullptr, 7, false},
    {"castling listed across an attacked square", "5rk1/8/8/8/8/8/8/R3K2R w KQ - 0 1", NonCaptureKingMoves,
     "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1", nullptr, 7, false},
    {"castling needs every square between empty", "4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", NonCaptureKingMoves,
     "e1d1 e1f1 e1d2 e1e2 e1f2", nullptr, 5, false},
    {"evasions: capture, king, blocks by block square", "4k3/8/8/b7/8/8/1PP5/RN1QK3 w - - 0 1",
     GetOutOfCheckMoves, "a1a5 e1f1 e1d2 e1e2 e1f2 b1d2 d1d2 b1c3 c2c3 b2b4", nullptr, 10, false},
    {"evasions: a queen's capture of the checker before the king's", "4k3/8/8/8/8/8/4r3/3QK3 w - - 0 1",
     GetOutOfCheckMoves, "d1e2 e1f1 e1d2 e1e2 e1f2", nullptr, 5, false},
    {"evasions: en passant first, then king", "8/8/8/7k/5pPp/8/8/4K3 b - g3 0 1", GetOutOfCheckMoves,
     "f4g3 h4g3 h5g4 h5g5 h5g6 h5h6", nullptr, 6, false},
    {"evasions: en passant listed though the checker is a knight", "8/8/8/8/3Pp3/1N6/8/k3K3 b - d3 0 1",
     GetOutOfCheckMoves, "e4d3 a1b1 a1a2 a1b2", nullptr, 4, false},
    {"evasions: blocking promotions", "r6K/3P4/8/8/8/8/8/k7 w - - 0 1", GetOutOfCheckMoves,
     "h8g7 h8h7 h8g8 d7d8q d7d8n d7d8b d7d8r", "0 0 0 105 -105 -105 -105", 7, false},
    {"evasions: a capturing pawn promotes", "1r5K/P7/8/8/8/8/8/k7 w - - 0 1", GetOutOfCheckMoves,
     "a7b8q a7b8n a7b8b a7b8r h8g7 h8h7 h8g8", "105 -105 -105 -105 0 0 0", 7, false},
    {"evasions: double check leaves king moves only", "4r1k1/8/8/8/8/3n4/8/RB2K2R w KQ - 0 1",
     GetOutOfCheckMoves, "e1d1 e1f1 e1d2 e1e2 e1f2", nullptr, 5, false},
    {"evasions: the same check, single", "4r1k1/8/8/8/8/8/8/RB2K2R w KQ - 0 1", GetOutOfCheckMoves,
     "e1d1 e1f1 e1d2 e1e2 e1f2 b1e4", nullptr, 6, false},
};

TEST(Generators, EmissionOrderAndOrderBytes) {
  for (const GeneratorCase& c : kGeneratorCases) {
    SCOPED_TRACE(c.what);
    GameBoard board = BoardFromFEN(c.fen);
    Move list[kMaxMoves];
    const int n = c.generate(board, list);
    // Black's quiet-move row has count 0 and `tailOnly`, so only its last moves are compared. The
    // start position's capture row has count 0 without it and must give no moves.
    if (c.count || !c.tailOnly) {
      EXPECT_EQ(n, c.count);
    }
    const std::string expected = c.moves;
    // Names are joined by single spaces, so a tail holds one move more than it has spaces.
    // Kiwipete's quiet tail has 9 spaces, hence 10 moves, compared from index 40 - 10 = 30. An
    // empty tail would count as one move, so a tail row needs at least one name.
    const int shown = c.tailOnly ? static_cast<int>(std::count(expected.begin(), expected.end(), ' ')) + 1 : n;
    // Stops the test before `list + n - shown` could point in front of the array when a generator
    // gives fewer moves than the tail names.
    ASSERT_GE(n, shown);
    EXPECT_EQ(MoveNames(list + n - shown, shown), expected);
    if (c.orders) {
      EXPECT_EQ(OrderBytes(list + n - shown, shown), c.orders);
    } else {
      // Runs over all n moves, so in a tail row the moves that are not spelled out must have order
      // 0 too.
      for (int i = 0; i < n; ++i) EXPECT_EQ(list[i].order, 0) << MoveName(list[i]);
    }
  }
}

// The generators never hand out a move twice, and in check the evasions hold
// every legal move (checked against captures plus quiet moves made on copies).
TEST(Generators, EvasionsHoldEveryLegalMove) {
  // In the two en-passant positions the checker is the pawn that has just made its double step, so
  // taking it en passant answers the check.
  const char* const kChecks[] = {
      "4k3/8/8/b7/8/8/1PP5/RN1QK3 w - - 0 1",
      "8/8/8/7k/5pPp/8/8/4K3 b - g3 0 1",
      "r6K/3P4/8/8/8/8/8/k7 w - - 0 1",
      "4r1k1/8/8/8/8/3n4/8/RB2K2R w KQ - 0 1",
      "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
      "8/8/8/2k5/3Pp3/8/8/4K2Q b - d3 0 1",
  };
  for (const char* fen : kChecks) {
    SCOPED_TRACE(fen);
    GameBoard board = BoardFromFEN(fen);
    // The comparison below only makes sense for a side in check, so a position without one ends
    // the test.
    ASSERT_TRUE(KingInCheck(board));
    Move evasions[kMaxMoves], all[kMaxMoves];
    const int e = GetOutOfCheckMoves(board, evasions);
    int a = CaptureMoves(board, all);
    // Appends behind the a captures already stored, then makes a the combined count.
    a += NonCaptureMoves(board, all + a);
    GameBoard child;
    // Duplicates are looked for before the legality filter, so a repeated illegal move fails as
    // well. The quiet generator lists castling even in check, so MakeChild has to refuse e1g1 in
    // the fourth position for both sides to agree. Sorting removes the generators' different
    // emission orders.
    auto legalIn = [&](const Move* list, int n) {
      std::vector<std::string> names;
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) EXPECT_FALSE(SameMove(list[i], list[j])) << MoveName(list[i]) << " twice";
        if (MakeChild(board, list[i], child)) names.push_back(MoveName(list[i]));
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    // Equality works both ways: a legal evasion that is missing fails, and so does one that the
    // other two generators do not give.
    EXPECT_EQ(legalIn(evasions, e), legalIn(all, a));
  }
}

}  // namespace
