// A network the trainer trains and writes is the one the engine loads: the
// engine's accumulators and kernels give the trainer's integers, position by position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Accumulator.h"
#include "Network.h"
#include "NetworkEvaluate.h"
#include "NetworkFile.h"
#include "TestPositions.h"
#include "Trainer.h"

namespace {

std::vector<std::string> FixtureFens() {
  std::ifstream in(std::string(QUENLARK_EVAL_TEST_DATA) + "/NetworkFixture.txt");
  std::vector<std::string> fens;
  std::string line;
  while (std::getline(in, line)) {
    const size_t cut = line.find(" ; ");
    if (cut != std::string::npos) fens.push_back(line.substr(0, cut));
  }
  return fens;
}

// The first shape (a version 1 file) and a bucketed one (version 2).
void CheckTheEngineAgrees(int hidden, int kingBuckets, int outputBuckets) {
  NetworkShape shape;
  ASSERT_TRUE(MakeNetworkShape(hidden, kingBuckets, outputBuckets, shape));
  const std::vector<std::string> fens = FixtureFens();
  ASSERT_GE(fens.size(), 10u);
  std::vector<NetFeatures> features;
  std::vector<float> targets;
  for (size_t i = 0; i < fens.size(); ++i) {
    features.push_back(FeaturesFromBoard(BoardFromFEN(fens[i]), shape));
    targets.push_back(i % 2 == 0 ? 0.9f : 0.1f);  // far from the start, so every step moves the weights
  }
  const int count = static_cast<int>(features.size());

  // A few plain gradient steps from a seeded start: a tiny trained network.
  FloatNetwork net, grad;
  InitFloatNetwork(net, 11, shape);
  const double firstLoss = SummedLoss(net, features.data(), targets.data(), count, false);
  for (int step = 0; step < 20; ++step) {
    ResizeFloatNetwork(grad, shape);
    AccumulateGradient(net, features.data(), targets.data(), count, grad, false);
    for (size_t i = 0; i < net.w1.size(); ++i) net.w1[i] -= 0.05f * grad.w1[i];
    for (size_t i = 0; i < net.b1.size(); ++i) net.b1[i] -= 0.05f * grad.b1[i];
    for (size_t i = 0; i < net.w2.size(); ++i) net.w2[i] -= 0.05f * grad.w2[i];
    for (size_t i = 0; i < net.b2.size(); ++i) net.b2[i] -= 0.05f * grad.b2[i];
  }
  ASSERT_LT(SummedLoss(net, features.data(), targets.data(), count, false), firstLoss);

  const NetworkData q = QuantizeNetwork(net, 400);
  const std::vector<uint8_t> image = SerializeNetwork(q);
  ASSERT_GE(image.size(), 8u);
  EXPECT_EQ(int{image[4]}, SameNetworkShape(shape, FirstNetworkShape()) ? 1 : 2) << "the file's version";
  const std::string path = ::testing::TempDir() + "trained-network-" + std::to_string(getpid()) + ".qnn";
  ASSERT_TRUE(WriteNetworkFile(path, q));
  const NetworkFault fault = UseNetworkFile(path);
  std::remove(path.c_str());
  ASSERT_EQ(fault, NetworkFileOk) << NetworkFaultText(fault);

  auto entry = std::make_unique<AccumulatorEntry>();
  int nonZero = 0;
  for (const std::string& fen : fens) {
    const GameBoard board = BoardFromFEN(fen);
    const int expected = IntegerEvaluate(q, FeaturesFromBoard(board, shape));
    RefreshAccumulator(board, *entry);
    EXPECT_EQ(NetworkOutputCentipawns(*entry, board.side[0].colour), expected) << fen;
    if (expected != 0) ++nonZero;
  }
  EXPECT_GT(nonZero, count / 2);  // the numbers compared are the network's, not a constant
}

TEST(TrainedNetwork, TheEngineEvaluatesItToTheTrainersIntegers) {
  const struct {
    int hidden, kingBuckets, outputBuckets;
  } shapes[] = {{256, 1, 1}, {128, 8, 8}, {64, 4, 1}};
  for (const auto& c : shapes) {
    SCOPED_TRACE(std::to_string(c.hidden) + "/" + std::to_string(c.kingBuckets) + "/" +
                 std::to_string(c.outputBuckets));
    CheckTheEngineAgrees(c.hidden, c.kingBuckets, c.outputBuckets);
  }
}

}  // namespace
