// The network file and the trainer's integer evaluation: a small case worked
// by hand, the clipping that keeps the integer sums in range, the file's
// checks, and the committed evaluation fixture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Network.h"
#include "TestPositions.h"
#include "Trainer.h"

namespace {

NetworkData ZeroNetwork(int outputScale) {
  NetworkData net;
  net.shape = FirstNetworkShape();
  net.outputScale = outputScale;
  net.featureWeights.assign(size_t{kNetInputs} * kNetHidden, 0);
  net.featureBias.assign(kNetHidden, 0);
  net.outputWeights.assign(2 * kNetHidden, 0);
  net.outputBias.assign(1, 0);
  return net;
}

int16_t& W1(NetworkData& net, int input, int neuron) {
  return net.featureWeights[size_t(input) * kNetHidden + neuron];
}

TEST(NetworkFeatures, EachSideSeesTheBoardFromItsOwnFirstRank) {
  // White: Ke1 Pa2, Black: Kh8, White to move.
  NetFeatures f = FeaturesFromBoard(BoardFromFEN("7k/8/8/8/8/8/P7/4K3 w - - 0 1"));
  ASSERT_EQ(f.count, 3);
  // Rising squares: e1 (4), a2 (8), h8 (63).
  const int us[3] = {5 * 64 + 4, 8, 384 + 5 * 64 + 63};
  const int them[3] = {384 + 5 * 64 + 60, 384 + 48, 5 * 64 + 7};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.us[i], us[i]) << i;
    EXPECT_EQ(f.them[i], them[i]) << i;
  }
}

// With king buckets each view finds its bucket from its own king, mirrored
// when that king stands on files e..h, and every square of that view mirrored
// with it; the output bucket counts the men. Worked by hand for the 4-bucket
// layout (rank 1 a-b | rank 1 c-d | rank 2 | ranks 3-8) and 8 output buckets.
TEST(NetworkFeatures, EachViewTakesItsOwnKingsBucketAndMirror) {
  NetworkShape shape;
  ASSERT_TRUE(MakeNetworkShape(64, 4, 8, shape));
  const struct {
    const char* fen;
    int us[3], them[3];  // men in rising square order
    int outputBucket;
  } cases[] = {
      // White Kg1: mirrored, g1 -> b1, bucket 0; Black Ke8: relative e1, mirrored d1, bucket 1.
      // Squares: White's view ^ 7, Black's ^ 63. Men: g1 (6), a2 (8), e8 (60).
      {"4k3/8/8/8/8/8/P7/6K1 w - - 0 1",
       {0 + 320 + 1, 0 + 0 + 15, 0 + 384 + 320 + 59},
       {768 + 384 + 320 + 57, 768 + 384 + 0 + 55, 768 + 320 + 3},
       0},
      // Black to move, so `us` is Black's view: Black Kb7 -> relative b2, not mirrored, bucket 2 (^ 56);
      // White Kc3: not mirrored, ranks 3-8, bucket 3 (^ 0). Men: c3 (18), b7 (49), h7 (55).
      {"8/1k5p/8/8/8/2K5/8/8 b - - 0 1",
       {1536 + 384 + 320 + 42, 1536 + 320 + 9, 1536 + 0 + 15},
       {2304 + 320 + 18, 2304 + 384 + 320 + 49, 2304 + 384 + 0 + 55},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    const NetFeatures f = FeaturesFromBoard(BoardFromFEN(c.fen), shape);
    ASSERT_EQ(f.count, 3);
    EXPECT_EQ(f.outputBucket, c.outputBucket);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(f.us[i], c.us[i]) << i;
      EXPECT_EQ(f.them[i], c.them[i]) << i;
    }
    // A record of the position gives the same inputs.
    NetFeatures fromRecord;
    ASSERT_TRUE(FeaturesFromRecord(PackTrainingRecord(BoardFromFEN(c.fen), 0, ResultDraw, 0), fromRecord, shape));
    EXPECT_EQ(fromRecord.outputBucket, f.outputBucket);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fromRecord.us[i] * 10000 + fromRecord.them[i], f.us[i] * 10000 + f.them[i]);
  }
  // 32 men: the last output bucket.
  EXPECT_EQ(FeaturesFromBoard(BoardFromFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), shape)
                .outputBucket,
            7);
}

// Worked by hand: neuron 0 has us 10 + 100 + 60 - 30 = 140, them 10 + 300 ->
// clamped 255; neuron 1 has us 20 - 50 -> 0, them 20.
// sumUs = (140 * 50) * 140 = 980000; sumThem = (255 * -7) * 255 + (20 * 126) * 20 = -404775;
// total / 255 = 575225 / 255 = 2255.8, truncated to 2255.
NetworkData HandNetwork(int32_t b2, int32_t outputScale) {
  NetworkData net = ZeroNetwork(outputScale);
  net.featureBias[0] = 10;
  net.featureBias[1] = 20;
  W1(net, 5 * 64 + 4, 0) = 100;  // own king e1 (White's view)
  W1(net, 8, 0) = 60;            // own pawn a2
  W1(net, 384 + 5 * 64 + 63, 0) = -30;  // other king h8
  W1(net, 384 + 48, 0) = 300;    // the other side's pawn on its seventh rank (Black's view of a2)
  W1(net, 8, 1) = -50;
  net.outputWeights[0] = 50;
  net.outputWeights[1] = 100;  // meets only v = 0
  net.outputWeights[kNetHidden + 0] = -7;
  net.outputWeights[kNetHidden + 1] = 126;
  net.outputBias[0] = b2;
  return net;
}

TEST(NetworkIntegerEvaluation, FollowsTheFormatOnAHandWorkedCase) {
  struct Case {
    int32_t b2;
    int32_t outputScale;
    int cp;
  } cases[] = {
      {0, 255 * 64, 2255},  // the scale that shows `out` itself: 2255, not a rounded 2256
      {-1000, 400, 30},     // out 1255: 1255 * 400 / 16320 = 30.8 -> 30
      {-3000, 400, -18},    // out -745: -298000 / 16320 = -18.3 -> -18 (towards zero, not -19)
  };
  for (const Case& c : cases) {
    NetworkData net = HandNetwork(c.b2, c.outputScale);
    EXPECT_EQ(IntegerEvaluate(net, FeaturesFromBoard(BoardFromFEN("7k/8/8/8/8/8/P7/4K3 w - - 0 1"))), c.cp) << c.b2;
    // The same position with the colours exchanged and Black to move scores the same.
    EXPECT_EQ(IntegerEvaluate(net, FeaturesFromBoard(BoardFromFEN("4k3/p7/8/8/8/8/8/7K b - - 0 1"))), c.cp) << c.b2;
  }
}

TEST(NetworkQuantization, ClippedWeightsKeepEverySumInRange) {
  FloatNetwork net;
  ResizeFloatNetwork(net);
  for (float& w : net.w1) w = 10.0f;
  for (float& w : net.b1) w = 10.0f;
  for (float& w : net.w2) w = 10.0f;
  net.b2[0] = 10.0f;
  NetworkData q = QuantizeNetwork(net, 100);
  for (int16_t w : q.featureWeights) ASSERT_EQ(w, 969);
  for (int16_t w : q.featureBias) ASSERT_EQ(w, 969);
  for (int16_t w : q.outputWeights) ASSERT_EQ(w, 127);
  EXPECT_EQ(q.outputBias[0], 163200);
  // 32 men: every accumulator is 33 * 969 = 31977, so v = 255 everywhere;
  // each half sums 256 * (255 * 127) * 255, the total / 255 = 16581120, + 163200.
  GameBoard start = BoardFromFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(IntegerEvaluate(q, FeaturesFromBoard(start)), (16581120 + 163200) * 100 / (255 * 64));
  // Negative weights reach the same bound from below: every accumulator is -31977, v = 0.
  for (float& w : net.w1) w = -10.0f;
  for (float& w : net.b1) w = -10.0f;
  EXPECT_EQ(IntegerEvaluate(QuantizeNetwork(net, 100), FeaturesFromBoard(start)), 163200 * 100 / (255 * 64));
}

std::vector<uint8_t> FixtureBytes() {
  std::ifstream in(std::string(QUENLARK_EVAL_TEST_DATA) + "/NetworkFixture.qnn", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(NetworkFile, WritesWhatItReads) {
  std::vector<uint8_t> bytes = FixtureBytes();
  ASSERT_EQ(bytes.size(), 394800u);
  NetworkData net;
  std::string error;
  ASSERT_TRUE(ParseNetwork(bytes, net, error)) << error;
  EXPECT_EQ(SerializeNetwork(net), bytes);
  std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 36);
  const uint8_t expected[36] = {'Q', 'N', 'N', 'E', 1, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0,
                                1, 0, 0, 0, 255, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(header[i], expected[i]) << "byte " << i;
  EXPECT_GT(net.outputScale, 0);
}

TEST(NetworkFile, RefusesEveryKindOfBadFile) {
  const std::vector<uint8_t> good = FixtureBytes();
  ASSERT_FALSE(good.empty());
  // A header change with the checksum made right again, so that the header's own check speaks.
  auto withField = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    uint64_t sum = Fnv1a64(b.data(), b.size() - 8);
    for (int i = 0; i < 8; ++i) b[b.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return b;
  };
  std::vector<uint8_t> flipped = good;
  flipped[1000] ^= 1;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"magic", withField(0, 0x454E4E51u ^ 0x20), "wrong magic"},
      {"version", withField(4, 3), "wrong version"},
      {"inputs", withField(8, 769), "wrong sizes"},
      {"hidden", withField(12, 128), "wrong sizes"},
      {"outputs", withField(16, 2), "wrong sizes"},
      {"activation", withField(20, 2), "wrong activation"},
      {"QA", withField(24, 127), "wrong scales"},
      {"QB", withField(28, 128), "wrong scales"},
      {"output scale", withField(32, 0), "wrong scales"},
      {"short", std::vector<uint8_t>(good.begin(), good.end() - 1), "short file"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20), "short file"},
      {"trailing", trailing, "trailing bytes"},
      {"weight", flipped, "checksum mismatch"},
  };
  for (const Case& c : cases) {
    NetworkData net;
    std::string error;
    EXPECT_FALSE(ParseNetwork(c.bytes, net, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(NetworkFixture, TheTrainersEvaluationGivesTheCommittedNumbers) {
  NetworkData net;
  std::string error;
  ASSERT_TRUE(ReadNetworkFile(std::string(QUENLARK_EVAL_TEST_DATA) + "/NetworkFixture.qnn", net, error)) << error;
  std::ifstream in(std::string(QUENLARK_EVAL_TEST_DATA) + "/NetworkFixture.txt");
  std::string line;
  int lines = 0, blackToMove = 0;
  while (std::getline(in, line)) {
    size_t first = line.find(" ; "), second = line.find(" ; ", first + 3);
    ASSERT_NE(second, std::string::npos) << line;
    std::string fen = line.substr(0, first);
    int cp = std::stoi(line.substr(first + 3, second - first - 3));
    double floatCp = std::stod(line.substr(second + 3));
    EXPECT_EQ(IntegerEvaluate(net, FeaturesFromBoard(BoardFromFEN(fen))), cp) << fen;
    EXPECT_NEAR(cp, floatCp, 40.0) << fen;  // quantization error of this small network
    blackToMove += fen.find(" b ") != std::string::npos;
    ++lines;
  }
  EXPECT_EQ(lines, 200);
  EXPECT_GT(blackToMove, 40);
}

}  // namespace
