// The positional terms that a colour mirror cannot see or that one square alone
// does not show: the castled bonus of one side, every man on a square its own
// pawns attack, and the pawn shelter on all eight squares around the king.
#include <gtest/gtest.h>

#include <string>

#include "Board.h"
#include "EvalTestSupport.h"
#include "Evaluate.h"
#include "MakeMove.h"
#include "PawnStructure.h"

namespace {

constexpr int kFull = 32000;

TEST(EvaluateTerms, CastlingBitsOfOneSide) {
  // A position whose two sides mirror each other, so only the bits set make a difference.
  const char* fen = "5rk1/5ppp/8/8/8/8/5PPP/5RK1 w - - 0 1";
  GameBoard symmetric = BoardFromFEN(fen);
  ASSERT_EQ(Evaluate(symmetric, -kFull, kFull), 0);
  struct Case {
    uint8_t castling;
    int score;
    const char* why;
  };
  const Case cases[] = {
      {HasCastled, 50 + 20, "castled: 50 instead of the -20 for no rights"},
      {CastleKingSide, 20, "a right kept"},
      {CastleQueenSide, 20, "the other right kept"},
      {CastleKingSide | CastleQueenSide, 20, "both rights kept"},
  };
  for (const Case& c : cases) {
    GameBoard board = BoardFromFEN(fen);
    board.side[0].castling = c.castling;
    EXPECT_EQ(Evaluate(board, -kFull, kFull), c.score) << c.why;
    board = BoardFromFEN(fen);
    board.side[1].castling = c.castling;
    EXPECT_EQ(Evaluate(board, -kFull, kFull), -c.score) << c.why << ", the side not to move";
  }
}

// Each castling move, and the same men set up from a FEN.
const MoveCase kCastlingMoves[] = {
    {"r3k3/ppp5/8/8/8/8/5PPP/4K2R w K - 0 1", "e1g1", "r3k3/ppp5/8/8/8/8/5PPP/5RK1 b - - 1 1",
     "White, king's side"},
    {"4k2r/5ppp/8/8/8/8/PPP5/R3K3 w Q - 0 1", "e1c1", "4k2r/5ppp/8/8/8/8/PPP5/2KR4 b - - 1 1",
     "White, queen's side"},
    {"4k2r/5ppp/8/8/8/8/PPP5/R3K3 b k - 0 1", "e8g8", "5rk1/5ppp/8/8/8/8/PPP5/R3K3 w - - 1 2",
     "Black, king's side"},
    {"r3k3/ppp5/8/8/8/8/5PPP/4K2R b q - 0 1", "e8c8", "2kr4/ppp5/8/8/8/8/5PPP/4K2R w - - 1 2",
     "Black, queen's side"},
};

TEST(EvaluateTerms, CastlingMoveEarnsTheCastledBonus) {
  // Each castling move played as the game plays it, against the same men set up
  // from a FEN, which has no castled flag: the castled side gets 50, not -20.
  for (const MoveCase& c : kCastlingMoves) {
    GameBoard parent = BoardFromFEN(c.fen);
    const Move move = LegalMove(parent, c.move);
    ASSERT_NE(move.from, kNoMove.from) << c.fen;
    GameBoard castled;
    ASSERT_TRUE(MakeChild(parent, move, castled)) << c.fen;
    ASSERT_EQ(castled.side[1].castling, HasCastled) << c.fen;
    GameBoard plain = BoardFromFEN(c.gives);
    ASSERT_EQ(plain.side[1].castling, 0) << c.gives;
    ASSERT_EQ(castled.occupied, plain.occupied) << c.gives;

    // The side that castled is now side[1].
    EXPECT_EQ(Evaluate(castled, -kFull, kFull) - Evaluate(plain, -kFull, kFull), -70) << c.fen;
    SwapSides(castled);
    SwapSides(plain);
    for (int endgame = 0; endgame < 2; ++endgame) {
      EXPECT_EQ(EvaluateMySidePosition(castled, endgame) - EvaluateMySidePosition(plain, endgame), 70)
          << c.fen;
    }
  }
}

// What side[0]'s pawns add to its positional score besides their structure score:
// its score, less the pawn-structure score, less its score with its pawns taken off.
// With no rooks and no pawn on d2, e2 (d7, e7) that is 2 for every man on a square
// its pawns attack, plus the shelter term over the -15 of having none.
int PawnBonus(const std::string& fen, int endgame) {
  GameBoard board = BoardFromFEN(fen);
  GameBoard bare = BoardFromFEN(WithoutMen(fen, board.side[0].colour == White ? 'P' : 'p'));
  Bitboard attacks = 0;
  const int structure = PawnStructureScore(board, attacks);
  return EvaluateMySidePosition(board, endgame) - structure - EvaluateMySidePosition(bare, endgame);
}

struct PawnBonusCase {
  const char* fen;  // White to move; the same holds for Black on the mirrored board
  int bonus;
  const char* why;
};

void ExpectPawnBonus(const PawnBonusCase& c) {
  for (int endgame = 0; endgame < 2; ++endgame) {
    EXPECT_EQ(PawnBonus(c.fen, endgame), c.bonus) << c.why << ", endgame " << endgame;
    EXPECT_EQ(PawnBonus(MirrorFEN(c.fen), endgame), c.bonus) << c.why << ", Black, endgame " << endgame;
  }
}

TEST(EvaluateTerms, EveryManOnASquareItsOwnPawnsAttackGetsTwo) {
  // The king stands on h1, out of reach of every pawn, except where it is the man defended.
  const PawnBonusCase cases[] = {
      {"7k/8/8/8/8/2P5/1P6/7K w - - 0 1", 2, "pawn c3 defended by b2"},
      {"7k/8/8/8/3P4/2P5/1P6/7K w - - 0 1", 4, "chain b2, c3, d4: two pawns defended"},
      {"7k/8/8/8/8/2PP4/8/7K w - - 0 1", 0, "pawns side by side do not defend each other"},
      {"7k/8/8/8/8/2N1B1Q1/1P3P2/7K w - - 0 1", 6, "knight c3, bishop e3, queen g3"},
      // The king on e3 is defended by f2 (+2), which also shelters it (+10 instead of -15).
      {"7k/8/8/8/8/4K3/5P2/8 w - - 0 1", 2 + 25, "the king"},
      {"7k/8/8/8/8/3K4/5P2/8 w - - 0 1", 0, "the king beside the attacked square"},
      {"7k/8/8/8/8/2n5/1P6/7K w - - 0 1", 0, "an enemy man on an attacked square"},
  };
  for (const PawnBonusCase& c : cases) ExpectPawnBonus(c);
}

TEST(EvaluateTerms, ShelterCountsOwnPawnsOnAllEightSquaresAroundTheKing) {
  // King e4: one pawn on each neighbouring square is +10 instead of the -15 for none.
  // Pawns on d3 and f3 also defend the king (+2).
  const PawnBonusCase cases[] = {
      {"7k/8/8/8/4K3/3P4/8/8 w - - 0 1", 25 + 2, "behind, left"},
      {"7k/8/8/8/4K3/4P3/8/8 w - - 0 1", 25, "behind"},
      {"7k/8/8/8/4K3/5P2/8/8 w - - 0 1", 25 + 2, "behind, right"},
      {"7k/8/8/8/3PK3/8/8/8 w - - 0 1", 25, "left"},
      {"7k/8/8/8/4KP2/8/8/8 w - - 0 1", 25, "right"},
      {"7k/8/8/3P4/4K3/8/8/8 w - - 0 1", 25, "ahead, left"},
      {"7k/8/8/4P3/4K3/8/8/8 w - - 0 1", 25, "ahead"},
      {"7k/8/8/5P2/4K3/8/8/8 w - - 0 1", 25, "ahead, right"},
      // All eight: 80 + 15; defended are the king, d4, f4 and e5.
      {"7k/8/8/3PPP2/3PKP2/3PPP2/8/8 w - - 0 1", 95 + 8, "all around"},
      {"7k/8/8/3PP3/4K3/5P2/8/8 w - - 0 1", 45 + 2, "three of them"},
      // Two squares away is no shelter, and the other side's pawns are none.
      {"7k/8/4P3/8/4K3/8/8/8 w - - 0 1", 0, "two ahead"},
      {"7k/8/8/8/4K1P1/8/8/8 w - - 0 1", 0, "two beside"},
      {"7k/8/8/8/4K3/8/4P3/8 w - - 0 1", 0, "two behind"},
  };
  for (const PawnBonusCase& c : cases) ExpectPawnBonus(c);

  // The other side's pawns next to the king shelter nothing: taking them off leaves
  // the king's side scoring the same.
  for (const char* fen : {"7k/8/8/4p3/4K3/8/P7/8 w - - 0 1", "7k/8/8/8/3pKp2/8/P7/8 w - - 0 1",
                          "7k/8/8/8/4K3/3ppp2/P7/8 w - - 0 1"}) {
    for (const std::string& f : {std::string(fen), MirrorFEN(fen)}) {
      GameBoard board = BoardFromFEN(f);
      GameBoard bare = BoardFromFEN(WithoutMen(f, board.side[0].colour == White ? 'p' : 'P'));
      for (int endgame = 0; endgame < 2; ++endgame) {
        EXPECT_EQ(EvaluateMySidePosition(board, endgame), EvaluateMySidePosition(bare, endgame)) << f;
      }
    }
  }
}

}  // namespace
