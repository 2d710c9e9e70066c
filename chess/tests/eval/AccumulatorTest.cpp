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
#include "NetworkEvaluate.h"
#include "NetworkFile.h"
#include "NetworkGames.h"
#include "NetworkTestSupport.h"
#include "TestPositions.h"

namespace {

// The lanes the network in use has, of both views.
bool SameValues(const AccumulatorEntry& a, const AccumulatorEntry& b) {
  const size_t bytes = sizeof(int16_t) * static_cast<size_t>(gNetwork.shape.hidden);
  return std::memcmp(a.values[0], b.values[0], bytes) == 0 &&
         std::memcmp(a.values[1], b.values[1], bytes) == 0;
}

// The features of `board` for `shape`, built by the format's own function.
NetFeatures FeaturesOf(const NetworkShape& shape, const GameBoard& board) {
  NetMan men[32];
  int count = 0;
  int kings[2] = {0, 0};
  for (const BoardSide& side : board.side) {
    kings[side.colour] = side.kingSquare;
    for (int square = 0; square < 64 && count < 32; ++square) {
      if ((side.pieces >> square) & 1) {
        men[count++] = {static_cast<uint8_t>(square), side.colour, board.squares[square]};
      }
    }
  }
  NetFeatures features;
  BuildNetFeatures(shape, men, count, board.side[0].colour, kings[White], kings[Black], features);
  return features;
}

// Entries of the refresh cache made with the network in use.
int LiveRefreshEntries(const AccumulatorStack& stack) {
  int live = 0;
  for (const auto& view : stack.refreshes) {
    for (const auto& bucket : view) {
      for (const KingBucketEntry& entry : bucket) live += entry.generation == gNetworkGeneration;
    }
  }
  return live;
}

TEST(Accumulator, IncrementalEqualsRefreshAlongRandomGames) {
  const std::vector<uint8_t> image = SeededImage(21, 400, 300, 100, 1000);
  ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
  auto stack = std::make_unique<AccumulatorStack>();
  ClearAccumulatorStack(*stack);
  auto fresh = std::make_unique<AccumulatorEntry>();
  std::mt19937 random(5);
  GameBoard sibling;
  Move moves[kMaxMoves];
  int failures = 0, siblings = 0;
#if defined(QUENLARK_SANITIZED)
  constexpr int kGames = 40;
#else
  constexpr int kGames = 200;
#endif
  GameCoverage coverage;
  PlayRandomGames(99, kGames, true, coverage, [&](const GameBoard& board, int ply) {
    const AccumulatorEntry& kept = AccumulatorFor(*stack, board, ply);
    RefreshAccumulator(board, *fresh);
    if (!SameValues(kept, *fresh) && ++failures <= 5) {
      ADD_FAILURE() << "ply " << ply << ": " << FENFromBoard(board);
    }
    // A few children in one slot, as a search tries its moves: each overwrites the last.
    const int count = LegalMoves(board, moves);
    for (int k = 0; k < 3 && count > 0; ++k) {
      if (!MakeChild(board, moves[random() % count], sibling)) continue;
      ++siblings;
      const AccumulatorEntry& child = AccumulatorFor(*stack, sibling, ply + 1);
      RefreshAccumulator(sibling, *fresh);
      if (!SameValues(child, *fresh) && ++failures <= 5) {
        ADD_FAILURE() << "child at ply " << ply + 1 << ": " << FENFromBoard(sibling);
      }
    }
  });
  EXPECT_EQ(failures, 0);
  // A network without king buckets refreshes from the men alone.
  EXPECT_EQ(LiveRefreshEntries(*stack), 0);
  // The games went through every kind of move that changes the men unusually.
  EXPECT_GT(coverage.kingSide, 0);
  EXPECT_GT(coverage.queenSide, 0);
  EXPECT_GT(coverage.enPassant, 0);
  EXPECT_GT(coverage.promotions, 0);
  EXPECT_GT(coverage.promotedTaken, 0);
  EXPECT_GT(coverage.nullMoves, 0);
  EXPECT_GT(siblings, coverage.positions);
}

// Two networks of one shape in turn on one stack: the second's games start on
// the refresh entries the first left, which must never be read again.
TEST(Accumulator, ABucketedWideNetworkEqualsItsReferenceAlongRandomGames) {
  const NetworkShape shape = TestShape(512, 8, 8);
  const NetworkData nets[2] = {SeededNetworkData(23, shape, 400, 300, 127, 100000),
                               SeededNetworkData(24, shape, 400, 300, 127, 100000)};
  const NetworkData* net = &nets[0];
  auto stack = std::make_unique<AccumulatorStack>();
  ClearAccumulatorStack(*stack);
  auto fresh = std::make_unique<AccumulatorEntry>();
  std::mt19937 random(6);
  GameBoard sibling;
  Move moves[kMaxMoves];
  int failures = 0, bucketChanges = 0, sideChanges = 0;
  bool outputBucketSeen[8] = {};
  // Checks one position both ways against the reference; counts the kings that changed bucket or side.
  auto check = [&](const GameBoard& board, int ply, const char* what) {
    const int us = board.side[0].colour;
    const int64_t kept = NetworkOutputCentipawns(AccumulatorFor(*stack, board, ply), us);
    RefreshAccumulator(board, *fresh);
    const int64_t scratch = NetworkOutputCentipawns(*fresh, us);
    const NetFeatures features = FeaturesOf(shape, board);
    const int64_t reference = NetworkReferenceOutput(*net, features);
    outputBucketSeen[features.outputBucket] = true;
    if ((kept != reference || scratch != reference) && ++failures <= 5) {
      ADD_FAILURE() << what << " at ply " << ply << ": " << FENFromBoard(board) << ": kept " << kept
                    << ", from scratch " << scratch << ", reference " << reference;
    }
    if (board.parent == nullptr) return;
    for (const BoardSide& side : board.side) {
      const int colour = side.colour;
      const int parentKing = board.parent->side[board.parent->side[0].colour == colour ? 0 : 1].kingSquare;
      const NetworkView before = NetworkViewOf(shape, colour, parentKing);
      const NetworkView after = NetworkViewOf(shape, colour, side.kingSquare);
      if (before.base != after.base) ++bucketChanges;
      if (before.flip != after.flip) ++sideChanges;
    }
  };
#if defined(QUENLARK_SANITIZED)
  constexpr int kGames = 20;
#else
  constexpr int kGames = 80;
#endif
  for (int round = 0; round < 2; ++round) {
    net = &nets[round];
    const std::vector<uint8_t> image = NetworkImage(*net);
    ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
    EXPECT_EQ(LiveRefreshEntries(*stack), 0) << "round " << round;
    GameCoverage coverage;
    PlayRandomGames(77 + round, kGames / 2, true, coverage, [&](const GameBoard& board, int ply) {
      check(board, ply, "game");
      const int count = LegalMoves(board, moves);
      for (int k = 0; k < 2 && count > 0; ++k) {
        if (MakeChild(board, moves[random() % count], sibling)) check(sibling, ply + 1, "child");
      }
    });
    // The refreshes went through the cache: both views, several buckets and both sides.
    EXPECT_GE(LiveRefreshEntries(*stack), 12) << "round " << round;
  }
  EXPECT_EQ(failures, 0);
  // The games made the kings change bucket and side, and the men fill several output buckets.
  EXPECT_GT(bucketChanges, 20);
  EXPECT_GT(sideChanges, 20);
  int outputBuckets = 0;
  for (bool seen : outputBucketSeen) outputBuckets += seen;
  EXPECT_GE(outputBuckets, 4);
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
