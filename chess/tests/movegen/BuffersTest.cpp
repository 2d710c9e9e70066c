// Move buffers of kMaxMoves hold the largest positions set-up accepts. The
// buffers here are heap blocks of exactly kMaxMoves, so the sanitizer build
// reports any write past them.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Legal.h"
#include "MakeMove.h"
#include "MovegenTestSupport.h"
#include "NextMoves.h"
#include "Perft.h"

namespace {

std::unique_ptr<Move[]> Buffer() { return std::make_unique<Move[]>(kMaxMoves); }

// Every move NextMoves hands out, once each, through one exact-size buffer.
int DrainStagedSupply(const GameBoard& board, Move hashMove) {
  auto buffer = Buffer();
  NextMovesState state = {hashMove, static_cast<uint8_t>(hashMove.from == NoSquare ? 1 : 0), 0, 0,
                          static_cast<uint8_t>(KingInCheck(board)), 0, 0};
  std::set<uint32_t> seen;
  int total = 0;
  for (int n; (n = NextMoves(board, state, nullptr, 0, buffer.get())) > 0;) {
    EXPECT_LE(n, kMaxMoves);
    for (int i = 0; i < n; ++i) {
      Move m = buffer[i];
      m.order = 0;
      EXPECT_TRUE(seen.insert(MoveBits(m)).second) << MoveName(m) << " twice";
    }
    total += n;
  }
  return total;
}

TEST(Buffers, TheLargestKnownLegalMoveCount) {
  GameBoard board = BoardFromFEN("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
  auto list = Buffer();
  EXPECT_EQ(LegalMoves(board, list.get()), 218);
  const int pseudo = GeneratePseudoLegalMoves(board, list.get());
  EXPECT_GE(pseudo, 218);
  EXPECT_EQ(DrainStagedSupply(board, kNoMove), pseudo);
  EXPECT_EQ(PerftCount(board, 1), 218u);
}

TEST(Buffers, FifteenQueensStayWithinTheBound) {
  // A side with its king and fifteen queens, found by a search for the most moves.
  const char* const kFens[] = {
      "1Q1Q1K1k/p4Qpp/Q6Q/p1Q5/Q3Q1Qp/pQ4Qp/p2Q3Q/Q4Q2 w - - 0 1",
      "k1K2Q1Q/pp2Q3/pQ4Qp/p2Q3Q/Q4Q1p/Q1Q4Q/p3Q2p/1Q4Q1 w - - 0 1",
      "1QQ3Q1/4Q3/Q6Q/Q4Q2/Q2Q4/6Q1/Q3Q2p/1QQ2K1k w - - 0 1",
  };
  for (const char* fen : kFens) {
    GameBoard board = BoardFromFEN(fen);
    auto list = Buffer();
    const int pseudo = GeneratePseudoLegalMoves(board, list.get());
    EXPECT_GT(pseudo, 218) << fen;
    EXPECT_LT(pseudo, kMaxMoves) << fen;
    EXPECT_EQ(DrainStagedSupply(board, kNoMove), pseudo) << fen;
    EXPECT_GT(LegalMoves(board, list.get()), 0) << fen;
  }
}

TEST(Buffers, CaptureHeavyPositionWithManyPromotions) {
  // 106 captures and promotions (44 of them promotions), more than the 102 the
  // quiescence search used to hold; most captures lose and are held back.
  GameBoard board = BoardFromFEN("b1b1n1r1/1PQP1P1P/Q1p1Q3/p1Q1p1Q1/Q1p1Q1np/p1Q1p1QK/k1p1Q1r1/2Q1q3 w - - 0 1");
  ASSERT_FALSE(KingInCheck(board));
  auto list = Buffer();
  const int captures = CaptureMoves(board, list.get());
  int promotions = 0;
  for (int i = 0; i < captures; ++i) promotions += list[i].promotion != 0;
  EXPECT_GT(captures, 102);
  EXPECT_EQ(promotions, 44);
  const int quiet = NonCaptureMoves(board, list.get() + captures);
  EXPECT_LT(captures + quiet, kMaxMoves);
  EXPECT_EQ(DrainStagedSupply(board, kNoMove), captures + quiet);
  // With a hash move taken out of the captures and one out of the quiet moves.
  EXPECT_EQ(DrainStagedSupply(board, list[captures - 1]), captures + quiet);
  EXPECT_EQ(DrainStagedSupply(board, list[captures]), captures + quiet);
  // Two plies through the legal lists agree with the generators' count.
  const int legal = LegalMoves(board, list.get());
  uint64_t leaves = 0;
  GameBoard child;
  auto replies = Buffer();
  for (int i = 0; i < legal; ++i) {
    ASSERT_TRUE(MakeChild(board, list[i], child));
    leaves += LegalMoves(child, replies.get());
  }
  EXPECT_EQ(leaves, PerftCount(board, 2));
}

}  // namespace
