// The evaluation's terms one by one: they add up to Evaluate's own score, the
// positional ones to each side's positional score, and the rules that replace
// them (no mating material, a bare king) are the ones Evaluate applies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Board.h"
#include "EvalTestSupport.h"
#include "Evaluate.h"

namespace {

constexpr int kFull = 32000;

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    // Queens traded early, one side far ahead: the positional clamp applies.
    "rn2kb1r/ppp1pppp/8/8/8/8/PPPPPPPP/RNB1KBNR b KQkq - 0 1",
};

int SumOfPositional(const PositionalTerms& t) {
  return t.castling + t.pawnStructure + t.pawnSupport + t.blockedCentre + t.rooks + t.earlyQueen +
         t.kingShelter + t.kingSquare;
}

TEST(EvaluationTerms, AddUpToTheEvaluationOnBothSides) {
  for (const char* fen : kPositions) {
    for (const std::string& text : {std::string(fen), MirrorFEN(fen)}) {
      GameBoard board = BoardFromFEN(text);
      const GameBoard original = board;
      const int expected = Evaluate(board, -kFull, kFull);
      EvaluationTerms t;
      EXPECT_EQ(EvaluateTerms(board, gPawnTable, t), expected) << text;
      EXPECT_EQ(std::memcmp(&board, &original, sizeof board), 0) << "record changed: " << text;
      EXPECT_EQ(t.total, expected) << text;
      ASSERT_FALSE(t.drawnWithoutPawns || t.moppingUp) << text;
      int base = 0;
      for (int i = 0; i < 2; ++i) {
        const int own = t.pawns[i] + t.pieces[i] + t.pieceSquare[i] + t.bishopPair[i];
        base += i == 0 ? own : -own;
        EXPECT_EQ(t.positional[i].total, SumOfPositional(t.positional[i])) << text;
      }
      EXPECT_EQ(base, RecomputedBase(board)) << text;
      // Each side's positional terms are that side's positional score.
      const int endgame = t.endgame ? 1 : 0;
      EXPECT_EQ(t.positional[0].total, EvaluateMySidePosition(board, endgame)) << text;
      SwapSides(board);
      EXPECT_EQ(t.positional[1].total, EvaluateMySidePosition(board, endgame)) << text;
      SwapSides(board);
      const int difference = t.positional[0].total - t.positional[1].total;
      EXPECT_EQ(t.positionalDifference, difference > 160 ? 160 : difference < -160 ? -160 : difference) << text;
      EXPECT_EQ(base + t.positionalDifference, expected) << text;
    }
  }
}

// The mirror sees the same terms for the side to move and the other side.
TEST(EvaluationTerms, AMirroredPositionHasTheSameTermsPerSide) {
  for (const char* fen : kPositions) {
    GameBoard board = BoardFromFEN(fen);
    GameBoard mirror = BoardFromFEN(MirrorFEN(fen));
    EvaluationTerms a, b;
    EvaluateTerms(board, gPawnTable, a);
    EvaluateTerms(mirror, gPawnTable, b);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(a.pawns[i], b.pawns[i]) << fen;
      EXPECT_EQ(a.pieces[i], b.pieces[i]) << fen;
      EXPECT_EQ(a.pieceSquare[i], b.pieceSquare[i]) << fen;
      EXPECT_EQ(a.positional[i].pawnStructure, b.positional[i].pawnStructure) << fen;
      EXPECT_EQ(a.positional[i].kingSquare, b.positional[i].kingSquare) << fen;
      EXPECT_EQ(a.positional[i].total, b.positional[i].total) << fen;
    }
    EXPECT_EQ(a.total, b.total) << fen;
  }
}

TEST(EvaluationTerms, NamesTheRulesThatReplaceTheTerms) {
  const struct {
    const char* fen;
    bool drawn, moppingUp;
  } cases[] = {
      {"8/8/4k3/8/8/2N5/8/4K3 w - - 0 1", true, false},        // a knight cannot mate
      {"8/8/4k3/8/8/2NN4/8/4K3 b - - 0 1", true, false},       // nor can two
      {"8/8/4k3/8/8/8/8/R3K3 w - - 0 1", false, true},         // a rook against the bare king
      {"8/8/4k3/8/8/8/8/R3K3 b - - 0 1", false, true},         // the same, the bare king to move
      {"8/8/4k3/8/8/2B5/8/2N1K3 w - - 0 1", false, true},      // bishop and knight against the bare king
      {"8/8/4k3/8/8/8/4P3/4K3 w - - 0 1", false, false},       // a pawn: the ordinary terms
  };
  for (const auto& c : cases) {
    GameBoard board = BoardFromFEN(c.fen);
    const int expected = Evaluate(board, -kFull, kFull);
    EvaluationTerms t;
    EXPECT_EQ(EvaluateTerms(board, gPawnTable, t), expected) << c.fen;
    EXPECT_EQ(t.drawnWithoutPawns, c.drawn) << c.fen;
    EXPECT_EQ(t.moppingUp, c.moppingUp) << c.fen;
    if (c.drawn) {
      EXPECT_EQ(t.total, 0) << c.fen;
    }
    if (c.moppingUp) {
      EXPECT_NE(t.mopUp, 0) << c.fen;
      EXPECT_EQ(t.positionalDifference, 0) << c.fen;
    }
  }
}

}  // namespace
