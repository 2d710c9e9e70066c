// The accumulators kept along a search path equal a refresh from the men alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "Accumulator.h"
#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NetworkFile.h"
#include "NetworkGames.h"
#include "NetworkTestSupport.h"
#include "TestPositions.h"

namespace {

// Only the value arrays are compared, byte by byte; whatever else the entries hold may differ.
bool SameValues(const AccumulatorEntry& a, const AccumulatorEntry& b) {
  return std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

TEST(Accumulator, IncrementalEqualsRefreshAlongRandomGames) {
  const std::vector<uint8_t> image = SeededImage(21, 400, 300, 100, 1000);
  ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
  auto stack = std::make_unique<AccumulatorStack>();
  ClearAccumulatorStack(*stack);
  auto fresh = std::make_unique<AccumulatorEntry>();
  // A fixed seed, so each run tries the same children and a failure can be repeated.
  std::mt19937 random(5);
  GameBoard sibling;
  Move moves[kMaxMoves];
  int failures = 0, siblings = 0;
#if defined(QUENLARK_SANITIZED)
  // Sanitised builds run more slowly and play fewer games, but these still have to satisfy the
  // coverage checks at the end.
  constexpr int kGames = 40;
#else
  constexpr int kGames = 200;
#endif
  GameCoverage coverage;
  PlayRandomGames(99, kGames, true, coverage, [&](const GameBoard& board, int ply) {
    const AccumulatorEntry& kept = AccumulatorFor(*stack, board, ply);
    RefreshAccumulator(board, *fresh);
    // The counter goes up for each difference while only the first five are printed; the final
    // check on failures catches the rest.
    if (!SameValues(kept, *fresh) && ++failures <= 5) {
      ADD_FAILURE() << "ply " << ply << ": " << FENFromBoard(board);
    }
    // A few children in one slot, as a search tries its moves: each overwrites the last.
    const int count = LegalMoves(board, moves);
    for (int k = 0; k < 3 && count > 0; ++k) {
      if (!MakeChild(board, moves[random() % count], sibling)) continue;
      ++siblings;
      // Up to three children use slot ply + 1 in turn, so values left there by one sibling would
      // show up as a difference in the next.
      const AccumulatorEntry& child = AccumulatorFor(*stack, sibling, ply + 1);
      RefreshAccumulator(sibling, *fresh);
      if (!SameValues(child, *fresh) && ++failures <= 5) {
        ADD_FAILURE() << "child at ply " << ply + 1 << ": " << FENFromBoard(sibling);
      }
    }
  });
  EXPECT_EQ(failures, 0);
  // The games went through every kind of move that changes the men unusually.
  EXPECT_GT(coverage.kingSide, 0);
  EXPECT_GT(coverage.queenSide, 0);
  EXPECT_GT(coverage.enPassant, 0);
  EXPECT_GT(coverage.promotions, 0);
  EXPECT_GT(coverage.promotedTaken, 0);
  EXPECT_GT(coverage.nullMoves, 0);
  // With up to three tries per position the children should outnumber the positions; otherwise too
  // many tries came to nothing.
  EXPECT_GT(siblings, coverage.positions);
}

TEST(Accumulator, NeverReusesValuesOfAnotherNetwork) {
  const GameBoard board = BoardFromFEN("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  auto stack = std::make_unique<AccumulatorStack>();
  ClearAccumulatorStack(*stack);
  auto fresh = std::make_unique<AccumulatorEntry>();
  // The stack is cleared once, before the loop, and board and ply stay the same. Values computed
  // for the previous network are thus still in the slot, and only noticing the change of network
  // can keep them from being handed out.
  for (uint32_t seed = 30; seed < 33; ++seed) {
    const std::vector<uint8_t> image = SeededImage(seed, 400, 300, 100, 1000);
    ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
    RefreshAccumulator(board, *fresh);
    EXPECT_TRUE(SameValues(AccumulatorFor(*stack, board, 0), *fresh)) << "network " << seed;
  }
}

}  // namespace
