// Evaluate's rules: draws without pawns, mop-up, early exit, phase, clamp,
// the positional terms, and the record left as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Board.h"
#include "EvalTables.h"
#include "EvalTestSupport.h"
#include "Evaluate.h"
#include "Fen.h"

namespace {
std::atomic<long> sAllocations{0};
}

// Counts every allocation of the test program, so a test can see that Evaluate makes none.
void* operator new(std::size_t bytes) {
  ++sAllocations;
  if (void* block = std::malloc(bytes ? bytes : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

constexpr int kFull = 32000;

// Evaluate on a copy, checking that the copy comes back bit for bit.
int EvaluateChecked(const GameBoard& original, int alpha, int beta) {
  GameBoard board;
  std::memcpy(&board, &original, sizeof board);
  int score = Evaluate(board, alpha, beta);
  EXPECT_EQ(std::memcmp(&board, &original, sizeof board), 0) << "record changed";
  return score;
}

int EvaluateFEN(const std::string& fen, int alpha = -kFull, int beta = kFull) {
  return EvaluateChecked(BoardFromFEN(fen), alpha, beta);
}

std::string BlackToMove(std::string fen) {
  fen[fen.find(" w ")  + 1] = 'b';
  return fen;
}

TEST(Evaluate, DrawsWithoutPawnsFromEitherSide) {
  const char* draws[] = {
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1",    // bare kings
      "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1",  // bishop
      "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1",  // knight
      "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", // two knights
      "1n2k3/8/8/8/8/8/8/1N2KN2 w - - 0 1",  // two knights against a knight
      "2b1k3/8/8/8/8/8/8/1N2KN2 w - - 0 1",  // two knights against a bishop
      "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1",   // bishop against bishop
      "1n2k3/8/8/8/8/8/8/2B1K3 w - - 0 1",   // bishop against knight
  };
  for (const char* fen : draws) {
    EXPECT_EQ(EvaluateFEN(fen), 0) << fen;
    EXPECT_EQ(EvaluateFEN(BlackToMove(fen)), 0) << BlackToMove(fen);
    EXPECT_EQ(EvaluateFEN(MirrorFEN(fen), 0, 1), 0) << MirrorFEN(fen);
  }
}

TEST(Evaluate, NoDrawWithEnoughMaterialOrAPawn) {
  // Neither the draw rule nor a mop-up: both layers apply.
  const char* fens[] = {
      "4k3/8/8/8/8/8/8/R3K1b1 w - - 0 1",     // rook against bishop
      "1n2k1n1/8/8/8/8/8/8/1N2KN2 w - - 0 1", // two knights each
      "r3k3/8/8/8/8/8/8/1N2KN2 w - - 0 1",    // two knights against a rook
      "4k3/8/8/8/8/8/P7/4K1b1 w - - 0 1",     // bishop against a pawn
      "4k3/p7/8/8/8/8/8/4K3 w - - 0 1",       // a lone pawn
  };
  for (const char* fen : fens) {
    for (const std::string& f : {std::string(fen), BlackToMove(fen)}) {
      GameBoard board = BoardFromFEN(f);
      int score = EvaluateChecked(board, -kFull, kFull);
      EXPECT_NE(score, 0) << f;
      EXPECT_EQ(score, LayeredScore(board, 1)) << f;
    }
  }
}

TEST(Evaluate, BareKingMinorPiecesMopUp) {
  const FenScoreCase cases[] = {
      // Knight f5 (+16) and dark bishop h6 (-8): base 669. Kings two apart: 16 - 8.
      // g7 is hit by knight and bishop (+4). Dark bishop, king in the dark corner h8: +48.
      {"7k/5K2/7B/5N2/8/8/8/8 w - - 0 1", 669 + 8 + 4 + 48, "right corner"},
      {"7k/5K2/7B/5N2/8/8/8/8 b - - 0 1", -(669 + 8 + 4 + 48), "right corner, bare king to move"},
      // Light bishop h5 (-8) attacks nothing near h8; the light corners a8 and h1
      // are seven away: 48 - 84. The edge table (-20 at h8) is not used.
      {"7k/5K2/8/5N1B/8/8/8/8 w - - 0 1", 669 + 8 + 2 - 36, "wrong corner"},
      {"7k/5K2/8/5N1B/8/8/8/8 b - - 0 1", -(669 + 8 + 2 - 36), "wrong corner, bare king to move"},
      // Rook a7 cuts the king off: d7, e7, f7 attacked (+6); kings two apart (+8);
      // e8 in the endgame table is 4, subtracted.
      {"4k3/R7/4K3/8/8/8/8/8 w - - 0 1", 500 + 8 + 6 - 4, "rook"},
      {"4k3/R7/4K3/8/8/8/8/8 b - - 0 1", -(500 + 8 + 6 - 4), "rook, bare king to move"},
      // Rook a1 attacks nothing near e8; kings seven apart: 16 - 28.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 500 - 12 - 4, "rook far"},
      // Queen h7 hits a7 and b7 along the rank (+4), queen e5 hits b8 on the diagonal
      // (+2); kings two apart (+8); a8 in the endgame table is -20 (+20).
      {"k7/7Q/1K6/8/8/8/8/8 w - - 0 1", 1050 + 16 + 8 + 4 + 20, "queen on the rank"},
      {"k7/8/1K6/4Q3/8/8/8/8 w - - 0 1", 1050 + 16 + 8 + 2 + 20, "queen on the diagonal"},
      {"k7/8/1K6/4Q3/8/8/8/8 b - - 0 1", -(1050 + 16 + 8 + 2 + 20), "queen, bare king to move"},
      // Two bishops are not 661: the edge table applies (a8: -20, so +20). Bishop pair +45,
      // bishops c1 and f1 -16 each; kings seven apart; no square next to a8 attacked.
      {"k7/8/8/8/8/8/8/2B1KB2 w - - 0 1", 662 + 45 - 32 + (16 - 4 * 7) + 20, "two bishops"},
  };
  for (const FenScoreCase& c : cases) {
    EXPECT_EQ(EvaluateFEN(c.fen), c.expected) << c.why << ": " << c.fen;
    // Mop-up ignores the window.
    EXPECT_EQ(EvaluateFEN(c.fen, 30000, 30001), c.expected) << c.why;
    EXPECT_EQ(EvaluateFEN(MirrorFEN(c.fen)), c.expected) << c.why << " mirrored";
  }
}

TEST(Evaluate, MopUpWithPawnsOnTheStrongSide) {
  const char* fens[] = {"4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", "4k3/8/8/3B4/8/8/4P3/1N2K3 w - - 0 1"};
  for (const char* fen : fens) {
    GameBoard board = BoardFromFEN(fen);
    int expected = RecomputedBase(board) + EvaluateMoppingUp(board);
    EXPECT_EQ(EvaluateChecked(board, -kFull, kFull), expected) << fen;
    GameBoard swapped = BoardFromFEN(BlackToMove(fen));
    EXPECT_EQ(EvaluateChecked(swapped, -kFull, kFull), -expected) << fen;
  }
  // A pawn on the bare side stops the mop-up.
  GameBoard board = BoardFromFEN("4k3/7p/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(EvaluateChecked(board, -kFull, kFull), LayeredScore(board, 1));
}

TEST(Evaluate, EarlyExitOnlyOutsideTheMargin) {
  // Queen against rook: base 550, positional difference -52, so the full score is 498.
  const std::string fen = "r3k3/8/8/8/3K4/8/8/Q7 w - - 0 1";
  ASSERT_EQ(RecomputedBase(BoardFromFEN(fen)), 550);
  struct Window {
    int alpha, beta, expected;
  };
  const Window windows[] = {
      {-kFull, kFull, 498}, {-10000, 10000, 498}, {710, 800, 550}, {709, 800, 498}, {10000, 20000, 550},
      {-800, 390, 550},     {-800, 391, 498},     {-20000, -10000, 550},
  };
  for (const Window& w : windows) {
    EXPECT_EQ(EvaluateFEN(fen, w.alpha, w.beta), w.expected) << w.alpha << ", " << w.beta;
    EXPECT_EQ(EvaluateFEN(MirrorFEN(fen), w.alpha, w.beta), w.expected) << "mirrored " << w.alpha;
  }
}

TEST(Evaluate, PhaseBoundaryOnNonPawnMaterial) {
  struct Case {
    const char* fen;
    int material;
    int endgame;
    int expected;
  };
  const Case cases[] = {
      // Two rooks against a rook: 1500 is the endgame (white king d4 +20 instead of -32).
      {"r3k3/8/8/8/3K4/8/8/R6R w - - 0 1", 1500, 1, 536},
      // Queen against rook: 1550 is not.
      {"r3k3/8/8/8/3K4/8/8/Q7 w - - 0 1", 1550, 0, 498},
      // Pawns do not count toward the phase.
      {"r3k3/pppppppp/8/8/3K4/8/PPPPPPPP/R6R w - - 0 1", 1500, 1, 0},
  };
  for (const Case& c : cases) {
    GameBoard board = BoardFromFEN(c.fen);
    EXPECT_EQ(board.side[0].material + board.side[1].material, c.material);
    int score = EvaluateChecked(board, -kFull, kFull);
    EXPECT_EQ(score, LayeredScore(board, c.endgame)) << c.fen;
    EXPECT_NE(score, LayeredScore(board, 1 - c.endgame)) << c.fen;
    if (c.expected != 0) {
      EXPECT_EQ(score, c.expected) << c.fen;
    }
  }
}

TEST(Evaluate, PositionalDifferenceClampedTo160) {
  // Two connected passed pawns on the seventh: 176 for White before the other terms,
  // positional difference 176.
  const char* fen = "4k3/1PP5/8/8/8/8/8/4K3 w - - 0 1";
  GameBoard board = BoardFromFEN(fen);
  int mine = EvaluateMySidePosition(board, 1);
  SwapSides(board);
  int theirs = EvaluateMySidePosition(board, 1);
  SwapSides(board);
  ASSERT_EQ(mine - theirs, 176);
  EXPECT_EQ(EvaluateFEN(fen), 200 + 160);
  EXPECT_EQ(EvaluateFEN(BlackToMove(fen)), -200 - 160);
  // One isolated passed pawn on b7 (88 - 10) stays inside the limit: 47 against -31.
  EXPECT_EQ(EvaluateFEN("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"), 100 + 78);
}

TEST(Evaluate, StartPositionAndFirstMove) {
  const char* start = kStandardStartFEN;
  EXPECT_EQ(EvaluateFEN(start), 0);
  EXPECT_EQ(EvaluateFEN(BlackToMove(start)), 0);
  // After 1. e4: White's pawns -32 (e4 +16), shelter +20; Black's pawns -64, shelter +30.
  EXPECT_EQ(EvaluateFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), -22);
  EXPECT_EQ(EvaluateFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"), 22);
}

// The side to move's positional score in the pair's second position minus the first.
int PositionalDelta(const std::string& before, const std::string& after) {
  return EvaluateMySidePosition(BoardFromFEN(after), 0) - EvaluateMySidePosition(BoardFromFEN(before), 0);
}

TEST(Evaluate, QueenSortie) {
  // The queen at home, then out on h5.
  const PositionalDeltaCase cases[] = {
      {kStandardStartFEN,
       "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", -20, "four minors home"},
      {"rnbqkbnr/pppppppp/8/2N5/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/2N4Q/8/8/PPPPPPPP/R1B1KBNR w KQkq - 0 1", -20, "three minors home"},
      {"rnbqkbnr/pppppppp/8/2N2N2/8/8/PPPPPPPP/R1BQKB1R w KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/2N2N1Q/8/8/PPPPPPPP/R1B1KB1R w KQkq - 0 1", 0, "two minors home"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq - 0 1",
       "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNB1KBNR w kq - 0 1", 0, "no castling right"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1",
       "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNB1KBNR w Kkq - 0 1", -20, "one castling right"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qkq - 0 1",
       "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNB1KBNR w Qkq - 0 1", -20, "the other castling right"},
      // Any queen on d1 counts as at home, even Black's.
      {"rnb1kbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1",
       "rnb1kbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNBqKBNR w KQkq - 0 1", 20, "black queen on d1"},
  };
  for (const PositionalDeltaCase& c : cases) {
    EXPECT_EQ(PositionalDelta(c.before, c.after), c.delta) << c.why;
    // The same for Black on the mirrored board.
    EXPECT_EQ(PositionalDelta(MirrorFEN(c.before), MirrorFEN(c.after)), c.delta) << c.why << " mirrored";
  }
}

TEST(Evaluate, PositionalTerms) {
  // Differences of White's positional score between two positions, one term apart.
  const PositionalDeltaCase cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", 20, "a castling right kept"},
      {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", "4k3/8/8/8/8/3n4/3P4/4K3 w - - 0 1", -20, "d2 blocked"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/4N3/4P3/4K3 w - - 0 1", -20, "e2 blocked by own man"},
      // A rook on the h-file: open 20, half-open 10, own pawn on it 0.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 20, "open file"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/7p/8/8/8/8/8/4K2R w - - 0 1", 10, "half-open file"},
      {"4k3/8/8/8/8/8/7P/4K3 w - - 0 1", "4k3/8/8/8/8/8/7P/4K2R w - - 0 1", 0, "own pawn on the file"},
      // Doubled on an open file: each rook 20 + 10.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/7R/4K2R w - - 0 1", 60, "doubled rooks"},
      // Seventh rank with the king on the eighth (own pawn closes the file: only the 15).
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "4k3/R7/8/8/8/8/P7/4K3 w - - 0 1", 15, "rook on the seventh"},
      {"8/8/4k3/8/8/8/P7/4K3 w - - 0 1", "8/R7/4k3/8/8/8/P7/4K3 w - - 0 1", 0, "king not on the eighth"},
      // A White rook on the second rank with Black's king on the first also counts.
      {"8/8/8/8/8/8/P7/3K2k1 w - - 0 1", "8/8/8/8/8/8/PR6/3K2k1 w - - 0 1", 15 + 10 + 10, "second rank"},
      // Pawn shelter: one pawn next to the king +10 instead of -15; two +20.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 25 + (16 - 10), "shelter one"},
      // Men on squares defended by own pawns: knight c3 defended by b2/d2 (+2).
      {"4k3/8/8/8/8/8/1P1P4/4K3 w - - 0 1", "4k3/8/8/8/8/2N5/1P1P4/4K3 w - - 0 1", 2, "defended knight"},
  };
  for (const PositionalDeltaCase& c : cases) {
    EXPECT_EQ(PositionalDelta(c.before, c.after), c.delta) << c.why;
  }
}

TEST(Evaluate, KingPlacementByPhase) {
  GameBoard board = BoardFromFEN("4k3/8/8/8/8/8/8/6K1 w - - 0 1");
  EXPECT_EQ(EvaluateMySidePosition(board, 0) - EvaluateMySidePosition(board, 1),
            gKingSquareValue[White][Sq("g1")] - gKingEndgameSquareValue[Sq("g1")]);
  EXPECT_EQ(gKingSquareValue[White][Sq("g1")], 24);
  EXPECT_EQ(gKingEndgameSquareValue[Sq("g1")], -12);
}

TEST(Evaluate, AllocatesNothing) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
      "7k/5K2/7B/5N2/8/8/8/8 b - - 0 1",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8",
  };
  for (const char* fen : fens) {
    GameBoard board = BoardFromFEN(fen);
    volatile int sink = 0;
    long before = sAllocations.load();
    for (int i = 0; i < 100; ++i) sink = sink + Evaluate(board, -kFull, kFull) + Evaluate(board, 0, 1);
    EXPECT_EQ(sAllocations.load(), before) << fen;
  }
}

}  // namespace
