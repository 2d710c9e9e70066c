// Colour symmetry: a position and its colour-flipped mirror score the same.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Board.h"
#include "EvalTestSupport.h"
#include "Evaluate.h"
#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"
#include "PawnStructure.h"

namespace {

// Scores of one position under several windows, both phases of the positional
// layer for each side, and the pawn score of the mover.
struct Profile {
  // The four Evaluate results differ only in the window asked for: wide open, the one-point window
  // 0 to 1, one well below zero and one well above it. A score that comes out differently by
  // window is thus compared under the same window on both boards.
  int full, narrow, low, high;
  // Indexed by the endgame flag, 0 or 1; mine is side[0] as it stands, theirs is side[1] after
  // being swapped into that place.
  int mine[2], theirs[2];
  // Stays 0 when the mover has no pawns, because PawnStructureScore is not called then.
  int pawns;
};

// The board is taken by non-const reference because the sides are swapped in place to score the
// second one. It must come back unchanged, since callers go on using the same record.
Profile ProfileOf(GameBoard& board) {
  Profile p{};
  p.full = Evaluate(board, -32000, 32000);
  p.narrow = Evaluate(board, 0, 1);
  p.low = Evaluate(board, -400, -300);
  p.high = Evaluate(board, 300, 400);
  for (int endgame = 0; endgame < 2; ++endgame) {
    p.mine[endgame] = EvaluateMySidePosition(board, endgame);
    // EvaluateMySidePosition scores side[0], so the opponent is moved there for one call. The
    // second swap undoes this; without it the next round and the pawn score below would belong to
    // the wrong side.
    SwapSides(board);
    p.theirs[endgame] = EvaluateMySidePosition(board, endgame);
    SwapSides(board);
  }
  // PawnStructureScore also hands back the attacked squares through this argument; only the
  // returned score goes into the profile.
  Bitboard attacks = 0;
  p.pawns = board.side[0].pawns ? PawnStructureScore(board, attacks) : 0;
  return p;
}

// The scores must be equal, not negated: the mirror flips the side to move along with the colours,
// so the mover is side[0] on both boards. EXPECT is used throughout, so one failing position
// reports every field that differs.
void ExpectSameProfile(GameBoard& board, GameBoard& mirror, const std::string& what) {
  Profile a = ProfileOf(board);
  Profile b = ProfileOf(mirror);
  EXPECT_EQ(a.full, b.full) << what;
  EXPECT_EQ(a.narrow, b.narrow) << what;
  EXPECT_EQ(a.low, b.low) << what;
  EXPECT_EQ(a.high, b.high) << what;
  for (int endgame = 0; endgame < 2; ++endgame) {
    EXPECT_EQ(a.mine[endgame], b.mine[endgame]) << what << " endgame " << endgame;
    EXPECT_EQ(a.theirs[endgame], b.theirs[endgame]) << what << " endgame " << endgame;
  }
  EXPECT_EQ(a.pawns, b.pawns) << what;
}

TEST(MirrorFEN, FlipsRanksColoursSideAndRights) {
  EXPECT_EQ(MirrorFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
            "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1");
  // White's K turns into Black's k and Black's q into White's Q, with White's letter written
  // first: "Kq" gives "Qk", not "kQ". The two clocks stay as they are.
  EXPECT_EQ(MirrorFEN("r3k2r/8/8/8/8/8/8/4K2R w Kq - 3 20"), "4k2r/8/8/8/8/8/8/R3K2R b Qk - 3 20");
  EXPECT_EQ(MirrorFEN(MirrorFEN("8/5k2/8/2Pp4/8/8/8/4K3 w - d6 0 40")), "8/5k2/8/2Pp4/8/8/8/4K3 w - d6 0 40");
}

TEST(EvaluateMirror, PositionsFromATable) {
  // The castled column sets HasCastled for White (1) and Black (2), which FEN cannot say.
  struct Case {
    const char* fen;
    int castled;
  };
  const Case cases[] = {
      {kStandardStartFEN, 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0},
      {"rnbqkb1r/pppp1ppp/5n2/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 2 3", 0},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 0},
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8", 2},
      {"r2q1rk1/1b2bppp/p1n1pn2/1pp5/3P4/1BN1PN2/PP2QPPP/R1BR2K1 w - - 0 11", 3},
      {"2r2rk1/pp1q1ppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/2RQ1RK1 b - - 5 14", 1},
      {"r4rk1/1R4pp/p1p2p2/2P5/P3P3/6P1/5P1P/3R2K1 w - - 0 25", 3},
      {"6k1/5ppp/8/3Pp3/8/8/5PPP/6K1 w - e6 0 30", 0},
      {"8/8/3k4/3P4/3K4/8/8/8 w - - 0 50", 0},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 0},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 1},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 0},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 0},
      {"7k/5K2/7B/5N2/8/8/8/8 w - - 0 1", 0},
      {"7k/5K2/8/5N1B/8/8/8/8 b - - 0 1", 0},
      {"k7/8/1K6/4Q3/8/8/8/8 b - - 0 1", 0},
      {"r3k3/8/8/8/3K4/8/8/R6R w - - 0 1", 0},
      {"r3k3/8/8/8/3K4/8/8/Q7 b - - 0 1", 0},
      {"4k3/1PP5/8/8/8/8/8/4K3 b - - 0 1", 0},
      {"1n2k1n1/8/8/8/8/8/8/1N2KN2 w - - 0 1", 0},
      {"rn2kbnr/ppp1pppp/8/3p1b2/3P4/4P3/PPP2PPP/RNBQKBNR w KQkq - 0 4", 0},
      {"rnb1kbnr/ppp1pppp/8/q7/8/2N5/PPPP1PPP/R1BQKBNR w KQkq - 2 4", 0},
      {"3r1rk1/ppp2ppp/8/8/8/8/PPP2PPP/3R1RK1 b - - 0 20", 3},
      {"8/1R6/8/4k3/8/8/6r1/3K4 w - - 0 60", 0},
  };
  for (const Case& c : cases) {
    const std::string mirrorFen = MirrorFEN(c.fen);
    GameBoard board = BoardFromFEN(c.fen);
    GameBoard mirror = BoardFromFEN(mirrorFen);
    // side[s] of the mirror is side[s] of the original in the other colour.
    for (int s = 0; s < 2; ++s) {
      // side[0] is whoever moves, so the bit is picked by colour, not by index. With castled 2 and
      // White to move, side[0] is White and 1 & 2 is 0, while side[1] is Black and gets the flag
      // on both boards. It is or-ed in to keep the rights read from the FEN.
      if (c.castled & (board.side[s].colour == White ? 1 : 2)) {
        board.side[s].castling |= HasCastled;
        mirror.side[s].castling |= HasCastled;
      }
    }
    ExpectSameProfile(board, mirror, std::string(c.fen) + " / " + mirrorFen);
  }
}

// The mirror of a game position. HasCastled is not part of a FEN, so the
// castling bits are carried over by role.
GameBoard MirrorOf(const GameBoard& board) {
  GameBoard mirror = BoardFromFEN(MirrorFEN(FENFromBoard(board)));
  // This replaces the rights parsed from the mirrored FEN as well, which is sound because index s
  // means the same role, mover or opponent, on both boards.
  for (int s = 0; s < 2; ++s) mirror.side[s].castling = board.side[s].castling;
  return mirror;
}

TEST(EvaluateMirror, PositionsFromRandomGames) {
#if defined(QUENLARK_SANITIZED)
  constexpr int kGames = 12;
#else
  constexpr int kGames = 60;
#endif
  constexpr int kMaxPlies = 160;
  // The fixed seed makes every run draw the same numbers, so a failing game and ply can be reached
  // again.
  std::mt19937 random(20240611);
  // One slot more than the plies, since the move at ply 159 writes its child to game[160].
  std::vector<GameBoard> game(kMaxPlies + 1);
  Move moves[kMaxMoves];
  int positions = 0, castled = 0, endgames = 0;
  for (int g = 0; g < kGames; ++g) {
    game[0] = BoardFromFEN(kStandardStartFEN);
    for (int ply = 0; ply < kMaxPlies; ++ply) {
      GameBoard& board = game[ply];
      GameBoard before = board;
      GameBoard mirror = MirrorOf(board);
      ExpectSameProfile(board, mirror, "game " + std::to_string(g) + " ply " + std::to_string(ply) + ": " +
                                           FENFromBoard(board));
      // The next move is made from this record, so the swaps in ProfileOf must have restored every
      // byte.
      EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0) << "record changed";
      ++positions;
      if ((board.side[0].castling | board.side[1].castling) & HasCastled) ++castled;
      if (board.side[0].material + board.side[1].material <= 1500) ++endgames;
      // Stops at the first bad position; otherwise one broken term could be reported for thousands
      // of them.
      if (::testing::Test::HasFailure()) return;

      int count = LegalMoves(board, moves);
      // Mate or stalemate ends the game here, which also keeps the remainder below from dividing
      // by zero.
      if (count == 0) break;
      ASSERT_TRUE(MakeChild(board, moves[random() % count], game[ply + 1]));
    }
  }
  // The games reach the terms worth mirroring.
  EXPECT_GT(positions, kGames * 40);
  // Both counts must be above zero, or the random games would have compared no castled king and no
  // position with little material.
  EXPECT_GT(castled, 0);
  EXPECT_GT(endgames, 0);
}

}  // namespace
