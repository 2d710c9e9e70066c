// Castling from any start: leaf counts against a reference engine's, the
// castling moves and where they put king and rook, their keys and their
// acceptance as hash moves, and chess's counts with castling written
// king-takes-rook.
#include <gtest/gtest.h>

#include <string>

#include "Castling.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MovegenTestSupport.h"
#include "NextMoves.h"
#include "Perft.h"

namespace {

constexpr uint64_t kMaxTestedCount = LeafBudget(10000000, 5000000);

// Counts of Debian's Stockfish 15.1 (UCI_Chess960 true, go perft). The deepest ones
// exceed the cap of the suite; quenlark-perft gives the same counts for them.
const PerftCase kChess960Cases[] = {
    // Start positions 0, 959, 100, 333, 707, 15, 482, 851.
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 5, 4975808},
    {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", 5, 4973573},
    {"qbbnrnkr/pppppppp/8/8/8/8/PPPPPPPP/QBBNRNKR w KQkq - 0 1", 5, 4958510},
    {"nrqbkrbn/pppppppp/8/8/8/8/PPPPPPPP/NRQBKRBN w KQkq - 0 1", 5, 3156277},
    {"brkqnnrb/pppppppp/8/8/8/8/PPPPPPPP/BRKQNNRB w KQkq - 0 1", 5, 4915019},
    {"qnnrkrbb/pppppppp/8/8/8/8/PPPPPPPP/QNNRKRBB w KQkq - 0 1", 5, 4852009},
    {"bqrnkbnr/pppppppp/8/8/8/8/PPPPPPPP/BQRNKBNR w KQkq - 0 1", 5, 5038189},
    {"brknrnqb/pppppppp/8/8/8/8/PPPPPPPP/BRKNRNQB w KQkq - 0 1", 5, 5032225},
    // Games under way.
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 5, 8146062},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4, 667366},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 5, 16253601},
    // King and rook swap (f1g1 puts the king on g1 and the rook on f1).
    {"5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w Gg - 0 1", 5, 2431104},
    {"5kr1/8/8/8/8/8/8/5KR1 w Gg - 0 1", 5, 295761},
    {"5kr1/8/8/8/8/8/8/5KR1 w Gg - 0 1", 6, 4581553},
    // The king does not move (on g1 or c8).
    {"6kr/p6p/8/8/8/8/P6P/6KR w Hh - 0 1", 5, 119389},
    {"6kr/p6p/8/8/8/8/P6P/6KR w Hh - 0 1", 6, 1762443},
    {"1rk5/p6p/8/8/8/8/P6P/1RK5 b Bb - 0 1", 5, 1007500},
    // The rook next to the king.
    {"rk6/8/8/8/8/8/8/RK6 w Aa - 0 1", 5, 303169},
    {"rk6/8/8/8/8/8/8/RK6 w Aa - 0 1", 6, 4658743},
    // Castling blocked only by the other rook (the queen's side on c1, the king's side on g1).
    {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", 5, 5293537},
    {"1rkr4/8/8/8/8/8/8/1RKR4 w DBdb - 0 1", 5, 3087356},
    {"5rkr/p6p/8/8/8/8/P6P/5RKR w HFhf - 0 1", 5, 1437809},
    // The castling rook leaving b1 opens c1 to the rook on a1.
    {"r3k3/8/8/8/8/8/8/rR3K2 w B - 0 1", 5, 774927},
    {"r3k3/8/8/8/8/8/8/rR3K2 w B - 0 1", 6, 18268276},
    {"4k3/8/8/8/8/8/8/rR3K1R w BH - 0 1", 5, 1827742},
    {"rkr5/8/8/8/8/8/8/RKR5 w ACac - 0 1", 5, 3021508},
    {"2r1kr2/8/8/8/8/8/8/2R1KR2 w CFcf - 0 1", 5, 4166799},
    {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", 4, 366277},
    {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", 5, 8672978},
    {"qr1k2rn/8/8/8/8/8/8/QR1K2RN w KQkq - 0 1", 4, 1343912},
    {"qr1k2rn/8/8/8/8/8/8/QR1K2RN w KQkq - 0 1", 5, 46798438},
    {"r1k3rb/8/8/3q4/8/8/8/R1K3RB w AGag - 0 1", 4, 1247371},
    {"r1k3rb/8/8/3q4/8/8/8/R1K3RB w AGag - 0 1", 5, 30055293},
    {"1r4kr/8/8/1b6/8/8/8/1R4KR b Hhb - 0 1", 4, 322915},
    {"1r4kr/8/8/1b6/8/8/8/1R4KR b Hhb - 0 1", 5, 9156722},
};

TEST(Chess960Perft, CountsMatchTheReference) {
  int tested = 0;
  for (const PerftCase& c : kChess960Cases) {
    if (CheckPerftCase(c, kMaxTestedCount)) ++tested;
  }
  EXPECT_GE(tested, 12);
}

// The any-file castling on chess's layout: the same trees as the two-square step.
TEST(Chess960Perft, ChessCountsHoldWithCastlingWrittenKingTakesRook) {
  const PerftCase cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 4, 314346},
  };
  WriteCastlingKingTakesRook(true);
  for (const PerftCase& c : cases) {
    GameBoard board = BoardFromFEN(c.fen);
    EXPECT_TRUE(gCastling.anyFile);
    EXPECT_EQ(PerftCount(board, c.depth), c.count) << c.fen;
  }
  WriteCastlingKingTakesRook(false);
  BoardFromFEN(kStandardStartFEN);
  EXPECT_FALSE(gCastling.anyFile);
}

// Castling as the generator writes it and the position it leaves; nullptr
// where the move is not legal (generated or not).
TEST(Chess960Moves, CastlingPutsKingAndRookOnTheirSquares) {
  const MoveCase cases[] = {
      {"5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w Gg - 0 1", "f1g1",
       "5kr1/pppppppp/8/8/8/8/PPPPPPPP/5RK1 b g - 0 1", "swap"},
      {"6kr/p6p/8/8/8/8/P6P/6KR w Hh - 0 1", "g1h1", "6kr/p6p/8/8/8/8/P6P/5RK1 b h - 0 1", "king stays"},
      {"1rk5/p6p/8/8/8/8/P6P/1RK5 b Bb - 3 7", "c8b8", "2kr4/p6p/8/8/8/8/P6P/1RK5 w B - 0 8",
       "king stays, queen's side"},
      {"rk6/p7/8/8/8/8/P7/RK6 w Aa - 0 1", "b1a1", "rk6/p7/8/8/8/8/P7/2KR4 b a - 0 1",
       "rook next to the king"},
      {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 0 1", "rook stays"},
      {"1r4k1/8/8/8/8/8/8/1R4K1 w B - 0 1", "g1b1", "1r4k1/8/8/8/8/8/8/2KR4 b - - 0 1", "long way"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1",
       "chess's layout"},
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", "d1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1",
       "the other castling kept"},
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", "c1b1", nullptr, "blocked by the other rook"},
      {"5rkr/pppppppp/8/8/8/8/PPPPPPPP/5RKR w HFhf - 0 1", "g1h1", nullptr,
       "blocked by the other rook, king's side"},
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", "c1d1",
       "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b db - 0 1", "the other way round"},
      {"4k3/8/8/8/8/8/8/rR3K2 w B - 0 1", "f1b1", nullptr, "c1 seen through b1 once the rook has gone"},
      {"5kr1/8/8/8/8/8/8/5KR1 w Gg - 0 1", "f1g1", nullptr, "target square attacked"},
      {"4k3/8/8/8/8/8/8/4KBR1 w G - 0 1", "e1g1", nullptr, "rook's target taken by another man"},
      {"4k3/8/8/8/8/8/8/r3K1R1 w G - 0 1", "e1g1", nullptr, "king in check"},
      {"4k3/8/8/8/8/3n4/8/4K1R1 w G - 0 1", "e1g1", nullptr, "king in check from a square off its way"},
      {"4k3/8/8/8/8/8/8/4K1R1 w - - 0 1", "e1g1", nullptr, "no right"},
  };
  for (const MoveCase& c : cases) {
    const GameBoard board = BoardFromFEN(c.fen);
    const Move move = MoveFromName(c.move);
    Move legal[kMaxMoves];
    const int count = LegalMoves(board, legal);
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || SameMove(legal[i], move);
    EXPECT_EQ(listed, c.gives != nullptr) << c.why << ": " << MoveNames(legal, count);
    EXPECT_EQ(IsValidLegalMove(board, move), c.gives != nullptr ? 1 : 0) << c.why;
    GameBoard child;
    if (c.gives == nullptr) {
      // A hash move reaches MakeMove without the generator, in check too: it must refuse.
      if (HashMoveFits(board, move)) {
        EXPECT_FALSE(MakeChild(board, move, child)) << c.why;
      }
      continue;
    }
    EXPECT_TRUE(HashMoveFits(board, move)) << c.why;
    ASSERT_TRUE(MakeChild(board, move, child)) << c.why;
    EXPECT_EQ(FENFromBoard(child), c.gives) << c.why;
    // The key of the made position is the key of the same position set up.
    const GameBoard written = BoardFromFEN(FENFromBoard(child));
    EXPECT_EQ(child.hashKey, written.hashKey) << c.why;
    EXPECT_EQ(child.pawnHashKey, written.pawnHashKey) << c.why;
    EXPECT_EQ(child.side[1].pieceSquareScore, written.side[1].pieceSquareScore) << c.why;
    EXPECT_EQ(child.occupied, written.occupied) << c.why;
    // BoardFromFEN set the layout of `gives`; the next case sets its own.
  }
  BoardFromFEN(kStandardStartFEN);
}

// A hash move of another position must not pass for castling.
TEST(Chess960Moves, KingTakesRookFitsOnlyAsCastling) {
  const struct {
    const char* fen;
    const char* move;
    bool fits;
  } cases[] = {
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", "c1d1", true},
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", "c1b1", false},  // d1 in the way
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w Bdb - 0 1", "c1d1", false},   // the right is gone
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKB4 w Bdb - 0 1", "c1d1", false},   // a bishop, no rook
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", "c1c2", false},  // an own pawn
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", "c1e1", false},  // two squares: not castling here
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", false},  // chess writes the two-square step
  };
  for (const auto& c : cases) {
    const GameBoard board = BoardFromFEN(c.fen);
    EXPECT_EQ(HashMoveFits(board, MoveFromName(c.move)), c.fits) << c.fen << " " << c.move;
  }
  BoardFromFEN(kStandardStartFEN);
}

// Games of random legal moves from Chess960 starts: every made record keys
// as the same position set up from its FEN, which writes back unchanged.
TEST(Chess960Moves, KeysOfPlayedGamesAreThoseOfTheirPositions) {
  const char* starts[] = {
      "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
      "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1",
      "nrqbkrbn/pppppppp/8/8/8/8/PPPPPPPP/NRQBKRBN w HBhb - 0 1",
      "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1",
      "5rkr/p6p/8/8/8/8/P6P/5RKR w HFhf - 0 1",
  };
  uint64_t seed = 12345;
  int castlings = 0;
  for (const char* start : starts) {
    for (int game = 0; game < 20; ++game) {
      GameBoard board = BoardFromFEN(start);
      GameBoard child;
      for (int ply = 0; ply < 60; ++ply) {
        Move legal[kMaxMoves];
        const int count = LegalMoves(board, legal);
        if (count == 0) break;
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Castling whenever it is there, so that many games castle.
        int pick = static_cast<int>((seed >> 33) % static_cast<uint64_t>(count));
        for (int i = 0; i < count; ++i) {
          if (board.side[0].pieces & gBitOn[legal[i].to]) pick = i;
        }
        if (board.side[0].pieces & gBitOn[legal[pick].to]) ++castlings;
        ASSERT_TRUE(MakeChild(board, legal[pick], child));
        child.parent = nullptr;
        const std::string fen = FENFromBoard(child);
        GameBoard written;
        FenError error;
        const CastlingLayout layout = gCastling;
        ASSERT_TRUE(ReadFEN(fen.c_str(), written, error)) << fen;
        EXPECT_EQ(FENFromBoard(written), fen);
        EXPECT_EQ(written.hashKey, child.hashKey) << fen;
        gCastling = layout;  // the game's layout, which a record without rights no longer shows
        board = child;
      }
    }
  }
  EXPECT_GT(castlings, 50);
  BoardFromFEN(kStandardStartFEN);
}

}  // namespace
