// The network's evaluation: the integer model of the file format exactly, the
// float model it was quantized from closely, colour symmetry and the clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BuiltinNetwork.h"
#include "EvalTestSupport.h"
#include "Fen.h"
#include "NetworkEvaluate.h"
#include "NetworkGames.h"
#include "NetworkTestSupport.h"

namespace {

int64_t EngineCentipawns(const GameBoard& board) {
  auto entry = std::make_unique<AccumulatorEntry>();
  RefreshAccumulator(board, *entry);
  return NetworkOutputCentipawns(*entry, board.side[0].colour);
}

TEST(NetworkEvaluate, EqualsTheIntegerModelComputedFromTheFileBytes) {
  // Wide weights: accumulators below 0 and above QA, products at the trainer's bound.
  const std::vector<uint8_t> image = SeededImage(51, 400, 400, 127, 200000);
  ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
  int differences = 0, checked = 0;
  GameCoverage coverage;
  PlayRandomGames(52, 10, false, coverage, [&](const GameBoard& board, int ply) {
    if (ply % 3 != 0) return;
    ++checked;
    const int64_t expected = ReferenceCentipawns(image, board);
    const int64_t got = EngineCentipawns(board);
    if (got != expected && ++differences <= 5) {
      ADD_FAILURE() << FENFromBoard(board) << ": engine " << got << ", integer model " << expected;
    }
  });
  EXPECT_EQ(differences, 0);
  EXPECT_GT(checked, 100);
}

// The float model with every weight on its quantization grid: what the integer
// evaluation computes exactly, but for its two truncating divisions.
FloatNetwork OnTheGrid(const FloatNetwork& network) {
  FloatNetwork grid = network;
  auto snap = [](float& w, double scale) { w = static_cast<float>(std::round(w * scale) / scale); };
  for (float& w : grid.w1) snap(w, 255);
  for (float& b : grid.b1) snap(b, 255);
  for (float& w : grid.w2) snap(w, 64);
  snap(grid.b2, 255.0 * 64);
  return grid;
}

TEST(NetworkEvaluate, FollowsTheFloatModelWithinItsQuantization) {
  const FloatNetwork network = SeededFloatNetwork(61, 0.12f, 0.25f, 0.5f, 0.5f);
  const FloatNetwork grid = OnTheGrid(network);
  const std::vector<uint8_t> image = QuantizedImage(network);
  ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
  double spread = 0;
  GameCoverage coverage;
  PlayRandomGames(62, 10, false, coverage, [&](const GameBoard& board, int ply) {
    if (ply % 4 != 0) return;
    const double got = static_cast<double>(EngineCentipawns(board));
    // The divisions truncate towards zero: less than a centipawn each way.
    EXPECT_NEAR(got, FloatModelCentipawns(grid, board), 1.5) << FENFromBoard(board);
    // Rounding the 512 output weights to 1/64 adds up to some 20 centipawns here.
    const double expected = FloatModelCentipawns(network, board);
    EXPECT_NEAR(got, expected, 30.0) << FENFromBoard(board);
    spread = std::fmax(spread, std::fabs(expected));
  });
  EXPECT_GT(spread, 100.0) << "the scores must vary for the bound to mean anything";
}

TEST(NetworkEvaluate, AColourMirroredPositionScoresTheSameForTheSideToMove) {
  const std::vector<uint8_t> image = SeededImage(71, 300, 300, 127, 5000);
  ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
  auto stack = std::make_unique<AccumulatorStack>();
  ClearAccumulatorStack(*stack);
  int asymmetric = 0, moverMatters = 0, checked = 0;
  GameCoverage coverage;
  PlayRandomGames(72, 20, false, coverage, [&](const GameBoard& board, int ply) {
    if (ply % 2 != 0) return;
    ++checked;
    const GameBoard mirror = BoardFromFEN(MirrorFEN(FENFromBoard(board)));
    const int score = NetworkEvaluate(*stack, board, 0);
    if (score != NetworkEvaluate(*stack, mirror, 0) && ++asymmetric <= 5) {
      ADD_FAILURE() << FENFromBoard(board) << " and its mirror";
    }
    // The same men with the other side to move is another position for the network.
    GameBoard other = board;
    SwapSides(other);
    if (NetworkEvaluate(*stack, other, 0) != -score) ++moverMatters;
  });
  EXPECT_EQ(asymmetric, 0);
  EXPECT_GT(moverMatters, checked / 2);
}

TEST(NetworkEvaluate, ScoresAreClampedToThreeThousand) {
  const GameBoard board = BoardFromFEN(kStandardStartFEN);
  auto stack = std::make_unique<AccumulatorStack>();
  ClearAccumulatorStack(*stack);
  for (const int sign : {1, -1}) {
    // Zero weights and an output bias of 40 pawns (in units of QA * QB at 400 centipawns a unit).
    std::vector<uint8_t> image = SeededImage(81, 0, 0, 0, 0);
    const int32_t bias = sign * 4000 * 255 * 64 / 400;
    const size_t at = image.size() - 12;
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(bias) >> (8 * i));
    SealImage(image);
    ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
    EXPECT_EQ(EngineCentipawns(board), sign * 4000);
    EXPECT_EQ(NetworkEvaluate(*stack, board, 0), sign * kNetworkScoreLimit);
  }
}

TEST(NetworkEvaluate, TheBuiltInNetworkHoldsTheBytesOfItsFile) {
  std::FILE* file = std::fopen(QUENLARK_NETWORK_FILE, "rb");
  ASSERT_NE(file, nullptr) << QUENLARK_NETWORK_FILE;
  std::vector<uint8_t> bytes(size_t{4} << 20);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  ASSERT_EQ(BuiltinNetworkSize(), bytes.size());
  EXPECT_EQ(NetworkChecksum(BuiltinNetworkBytes(), BuiltinNetworkSize()), NetworkChecksum(bytes.data(), bytes.size()));
  // The bytes start on a cache line, where the assembler put them.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(BuiltinNetworkBytes()) % 64, 0u);
}

TEST(NetworkEvaluate, TheBuiltInNetworkIsAcceptedAndFitsTheLimit) {
  EXPECT_LE(BuiltinNetworkSize(), size_t{2} << 20);
  ASSERT_EQ(UseBuiltinNetwork(), NetworkFileOk) << kBuiltinNetworkName;
}

}  // namespace
