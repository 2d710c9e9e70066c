// The trainer's gradients against finite differences of its loss, its two
// code paths against each other, a training run cut and resumed against one
// that ran through, and runs that fail: a write, a checkpoint, a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Legal.h"
#include "MakeMove.h"
#include "Network.h"
#include "SelfPlay.h"
#include "RootSearch.h"
#include "TestPositions.h"
#include "Trainer.h"
#include "TranspositionTable.h"

namespace {

// Measures how the summed squared error changes when one weight is nudged, and holds the trainer's
// analytic gradient to that slope. MakeSample builds a seeded network and the features of four
// fixed positions; SmoothNeurons picks the neurons where a nudge gives a valid slope, and
// CheckGradients walks their weights for either code path. The run tests feed RandomGamesSet's
// records to RunTraining in a temporary folder and judge the outcome through the checkpoint it
// leaves there. Seeds and formulas are fixed, so the positions, records and starting weights of
// the samples repeat from run to run.
const char* const kFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqk2r/ppp2ppp/2n2n2/3pp3/1bPP4/2N1PN2/PP3PPP/R1BQKB1R b KQkq - 3 6",
    "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 50",
    "6k1/5p2/6p1/8/7p/8/6PP/4Q1K1 w - - 0 40",
};
// Must match both arrays. A FEN added without raising this is never read, and raising it without
// adding a target leaves that target at 0.
constexpr int kPositions = 4;
const float kTargets[kPositions] = {0.55f, 0.2f, 0.9f, 0.35f};

struct Sample {
  FloatNetwork net;
  NetFeatures features[kPositions];
};

// The first shape, and a small one with every kind of bucket: 4 mirrored king
// buckets and 8 output buckets, which the four positions (32, 32, 14 and 8
// men) spread over.
struct ShapeCase {
  const char* what;
  int hidden, kingBuckets, outputBuckets;
};
const ShapeCase kShapes[] = {{"256/1/1", 256, 1, 1}, {"64/4/8", 64, 4, 8}};

NetworkShape ShapeOf(const ShapeCase& c) {
  NetworkShape shape;
  EXPECT_TRUE(MakeNetworkShape(c.hidden, c.kingBuckets, c.outputBuckets, shape)) << c.what;
  return shape;
}

Sample MakeSample(const NetworkShape& shape) {
  Sample s;
  InitFloatNetwork(s.net, 11, shape);
  // Biases and output weights spread so that the activations cover their range.
  for (size_t j = 0; j < s.net.b1.size(); ++j) s.net.b1[j] = 0.4f * std::sin(static_cast<float>(j) * 1.7f);
  for (size_t j = 0; j < s.net.w2.size(); ++j) s.net.w2[j] = 0.8f * std::cos(static_cast<float>(j) * 0.9f);
  for (size_t o = 0; o < s.net.b2.size(); ++o) s.net.b2[o] = 0.1f - 0.03f * static_cast<float>(o);
  for (int i = 0; i < kPositions; ++i) s.features[i] = FeaturesFromBoard(BoardFromFEN(kFens[i]), shape);
  return s;
}

// A plain sum over the positions, neither averaged nor halved. AccumulateGradient is held to the
// same scale, so a change of scale there must be made here too. Summing in double keeps the small
// differences that CheckGradients divides by 2h.
double LossOf(const Sample& s) {
  double loss = 0;
  for (int i = 0; i < kPositions; ++i) {
    double d = Sigmoid(FloatForward(s.net, s.features[i])) - kTargets[i];
    loss += d * d;
  }
  return loss;
}

// Pre-activation of neuron j for perspective half of position i.
float PreActivation(const Sample& s, int i, int half, int j) {
  const uint16_t* active = half == 0 ? s.features[i].us : s.features[i].them;
  const size_t hidden = static_cast<size_t>(s.net.shape.hidden);
  float a = s.net.b1[j];
  for (int k = 0; k < s.features[i].count; ++k) a += s.net.w1[size_t{active[k]} * hidden + j];
  return a;
}

// Neurons whose pre-activations stay clear of the kinks at 0 and 1, some live in at least one place.
std::vector<int> SmoothNeurons(const Sample& s) {
  std::vector<int> neurons;
  for (int j = 0; j < s.net.shape.hidden && neurons.size() < 16; ++j) {
    bool clear = true, live = false;
    for (int i = 0; i < kPositions; ++i) {
      for (int half = 0; half < 2; ++half) {
        float a = PreActivation(s, i, half, j);
        clear = clear && std::fabs(a) > 0.02f && std::fabs(a - 1.0f) > 0.02f;
        live = live || (a > 0.0f && a < 1.0f);
      }
    }
    if (clear && live) neurons.push_back(j);
  }
  return neurons;
}

void CheckGradients(const NetworkShape& shape, bool avx2) {
  Sample s = MakeSample(shape);
  const size_t hidden = static_cast<size_t>(shape.hidden);
  FloatNetwork grad;
  ResizeFloatNetwork(grad, shape);
  double loss = AccumulateGradient(s.net, s.features, kTargets, kPositions, grad, avx2);
  EXPECT_NEAR(loss, LossOf(s), 1e-5);
  std::vector<int> neurons = SmoothNeurons(s);
  ASSERT_GE(neurons.size(), 8u);
  const double h = 1e-3;
  int checked = 0;
  auto check = [&](float& weight, float analytic, const std::string& what) {
    float saved = weight;
    weight = static_cast<float>(saved + h);
    double up = LossOf(s);
    weight = static_cast<float>(saved - h);
    double down = LossOf(s);
    weight = saved;
    double numeric = (up - down) / (2 * h);
    EXPECT_NEAR(analytic, numeric, 2e-3 * std::fabs(numeric) + 2e-5) << what;
    ++checked;
  };
  // The output bias of every position's bucket (one bucket may serve two positions).
  for (int i = 0; i < kPositions; ++i) {
    const int bucket = s.features[i].outputBucket;
    check(s.net.b2[bucket], grad.b2[bucket], "b2 " + std::to_string(bucket));
  }
  for (int j : neurons) {
    check(s.net.b1[j], grad.b1[j], "b1 " + std::to_string(j));
    // The output weights of the first and the third position's buckets, both halves.
    for (int i : {0, 2}) {
      const size_t at = static_cast<size_t>(s.features[i].outputBucket) * 2 * hidden + j;
      check(s.net.w2[at], grad.w2[at], "w2 us " + std::to_string(at));
      check(s.net.w2[at + hidden], grad.w2[at + hidden], "w2 them " + std::to_string(at + hidden));
    }
    // An input active for the side to move in one position, and one seen by the other side.
    for (int input : {int(s.features[1].us[3]), int(s.features[2].them[5]), int(s.features[0].us[0])}) {
      size_t at = size_t(input) * hidden + j;
      check(s.net.w1[at], grad.w1[at], "w1 " + std::to_string(input) + " " + std::to_string(j));
    }
  }
  EXPECT_GE(checked, 50);
}

TEST(TrainerGradient, PortablePathMatchesFiniteDifferences) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.what);
    CheckGradients(ShapeOf(c), false);
  }
}

TEST(TrainerGradient, Avx2PathMatchesFiniteDifferences) {
  if (!TrainerCanUseAvx2()) GTEST_SKIP() << "no AVX2 here";
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.what);
    CheckGradients(ShapeOf(c), true);
  }
}

// The small shape's positions really sit in different buckets, and a king
// bucket is the view's own king's: the inputs of the two views differ in their bucket.
TEST(TrainerGradient, TheSmallShapesPositionsSpreadOverTheBuckets) {
  const Sample s = MakeSample(ShapeOf(kShapes[1]));
  std::vector<int> outputs, kingBuckets;
  for (const NetFeatures& f : s.features) {
    outputs.push_back(f.outputBucket);
    for (int k = 0; k < f.count; ++k) kingBuckets.push_back(f.us[k] / 768 * 10 + f.them[k] / 768);
  }
  EXPECT_EQ(outputs, (std::vector<int>{7, 7, 3, 1}));  // (men - 1) / 4
  std::sort(kingBuckets.begin(), kingBuckets.end());
  EXPECT_GE(std::unique(kingBuckets.begin(), kingBuckets.end()) - kingBuckets.begin(), 3);
}

TEST(TrainerGradient, BothPathsGiveTheSameLossAndGradient) {
  if (!TrainerCanUseAvx2()) GTEST_SKIP() << "no AVX2 here";
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.what);
    const NetworkShape shape = ShapeOf(c);
    Sample s = MakeSample(shape);
    FloatNetwork portable, avx2;
    ResizeFloatNetwork(portable, shape);
    ResizeFloatNetwork(avx2, shape);
    double a = AccumulateGradient(s.net, s.features, kTargets, kPositions, portable, false);
    double b = AccumulateGradient(s.net, s.features, kTargets, kPositions, avx2, true);
    EXPECT_NEAR(a, b, 1e-6);
    EXPECT_NEAR(SummedLoss(s.net, s.features, kTargets, kPositions, true), a, 1e-6);
    for (size_t i = 0; i < portable.w1.size(); ++i) ASSERT_NEAR(portable.w1[i], avx2.w1[i], 1e-6) << i;
    for (size_t j = 0; j < portable.w2.size(); ++j) ASSERT_NEAR(portable.w2[j], avx2.w2[j], 1e-6) << j;
    for (size_t o = 0; o < portable.b2.size(); ++o) ASSERT_NEAR(portable.b2[o], avx2.b2[o], 1e-6) << o;
  }
}

// The target blends the game's result (weight lambda) with the score's
// winning chance sigmoid(score / K) (weight 1 - lambda), worked by hand.
TEST(TrainerTarget, BlendsTheResultByLambdaWithTheScoresWinningChance) {
  const GameBoard board = BoardFromFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const struct {
    int score;
    TrainingResult result;
    double lambda, scaleK;
    double target;
  } cases[] = {
      {0, ResultWin, 0.25, 400, 0.625},                          // 0.25 x 1 + 0.75 x 0.5
      {0, ResultLoss, 0.25, 400, 0.375},                         // 0.25 x 0 + 0.75 x 0.5
      {400, ResultLoss, 0.5, 400, 0.5 * 0.7310585786},           // 0.5 x 0 + 0.5 x sigmoid(1)
      {-800, ResultDraw, 0.1, 400, 0.05 + 0.9 * 0.1192029220},   // 0.1 x 0.5 + 0.9 x sigmoid(-2)
      {300, ResultLoss, 1.0, 200, 0.0},                          // lambda 1: the result alone
      {-200, ResultWin, 0.0, 200, 0.2689414214},                 // lambda 0: the score alone, sigmoid(-1)
  };
  for (const auto& c : cases) {
    const TrainingRecord record = PackTrainingRecord(board, c.score, c.result, 0);
    EXPECT_NEAR(RecordTarget(record, c.lambda, c.scaleK), c.target, 1e-6)
        << "score " << c.score << " result " << int(c.result) << " lambda " << c.lambda;
  }
}

// Records of random games, their scores made up from material so that there is something to learn.
TrainingSet RandomGamesSet() {
  TrainingSet set;
  uint64_t state = 99;
  auto next = [&]() {
    // The low bits of such a generator repeat quickly, the lowest one simply alternating, so only
    // the upper 31 bits are used for the remainders below.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  // The size is tested between games only, and a game adds at most 60 records, so the set ends
  // with 3000 to 3059. Either way that is 11 full batches of 256, which the resume test counts on.
  for (uint32_t game = 0; set.records.size() < 3000; ++game) {
    GameBoard boards[2];
    boards[0] = BoardFromFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    boards[0].parent = nullptr;
    for (int ply = 0; ply < 60; ++ply) {
      // Two boards take turns: even plies stand in boards[0], odd ones in boards[1], and each move
      // overwrites the position before last.
      GameBoard& board = boards[ply & 1];
      Move moves[kMaxMoves];
      int count = LegalMoves(board, moves);
      if (count == 0) break;
      // Noise from -20 to 20 is added to the material balance. The cast comes before the
      // subtraction because next() is unsigned and would wrap below zero.
      int score = board.side[0].material - board.side[1].material + static_cast<int>(next() % 41) - 20;
      TrainingResult result = static_cast<TrainingResult>(next() % 3);
      // The index must be taken before the record is appended, while the size still equals the new
      // record's place.
      set.train.push_back(static_cast<uint32_t>(set.records.size()));
      set.records.push_back(PackTrainingRecord(board, score, result, game));
      MakeChild(board, moves[next() % count], boards[(ply + 1) & 1]);
      // The previous position's slot is reused on the next ply, so a link back to it would soon
      // lead to a different position.
      boards[(ply + 1) & 1].parent = nullptr;
    }
  }
  return set;
}

std::string TempDir() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/quenlark-train-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir == nullptr ? std::string() : std::string(dir);
}

void RemoveRun(const std::string& dir) {
  for (const char* name : {"/checkpoint.bin/x", "/checkpoint.bin", "/network.qnn", "/network.qnn.tmp",
                           "/checkpoint.bin.tmp"}) {
    std::remove((dir + name).c_str());
  }
  rmdir(dir.c_str());
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// A run refused before it trains: status 1, nothing written in its folder.
void ExpectRefusedRun(const TrainingSet& set, const TrainerSettings& settings) {
  EXPECT_EQ(RunTraining(set, settings), 1);
  EXPECT_FALSE(Exists(settings.outDir + "/network.qnn"));
  EXPECT_FALSE(Exists(settings.outDir + "/checkpoint.bin"));
}

// Settings of a small run: 11 batches an epoch.
TrainerSettings SmallRun(const std::string& outDir) {
  TrainerSettings settings;
  settings.epochs = 2;
  settings.batch = 256;
  settings.threads = 2;
  settings.scaleK = 200;
  settings.learningRate = 0.01;
  settings.checkpointBatches = 0;
  settings.outDir = outDir;
  return settings;
}

// One epoch of a small run of `shape` trained in a folder of its own, which goes with it.
struct OneEpochRun {
  explicit OneEpochRun(const NetworkShape& shape = FirstNetworkShape()) : set(RandomGamesSet()), dir(TempDir()) {
    settings = SmallRun(dir);
    settings.epochs = 1;
    settings.shape = shape;
    status = dir.empty() ? -1 : RunTraining(set, settings);
  }
  ~OneEpochRun() { RemoveRun(dir); }
  TrainingSet set;
  std::string dir;
  TrainerSettings settings;
  int status;
};

TEST(TrainerRun, ACutAndResumedRunEndsWithTheWeightsOfOneThatRanThrough) {
  TrainingSet set = RandomGamesSet();
  std::string through = TempDir(), cut = TempDir();
  ASSERT_FALSE(through.empty());
  ASSERT_FALSE(cut.empty());
  // Three epochs on three threads, a checkpoint every 4 batches.
  TrainerSettings settings = SmallRun(through);
  settings.epochs = 3;
  settings.threads = 3;
  settings.checkpointBatches = 4;

  settings.outDir = through;
  ASSERT_EQ(RunTraining(set, settings), 0);
  // Cut inside the second epoch (11 batches make an epoch), resumed twice.
  settings.outDir = cut;
  settings.maxBatches = 17;
  ASSERT_EQ(RunTraining(set, settings), 0);
  TrainerState middle;
  std::string error;
  ASSERT_TRUE(LoadCheckpoint(cut + "/checkpoint.bin", middle, error)) << error;
  EXPECT_EQ(middle.epoch, 1);
  EXPECT_EQ(middle.batchIndex, 6);
  settings.resume = cut + "/checkpoint.bin";
  settings.maxBatches = 5;
  ASSERT_EQ(RunTraining(set, settings), 0);
  settings.maxBatches = 0;
  ASSERT_EQ(RunTraining(set, settings), 0);

  TrainerState a, b;
  ASSERT_TRUE(LoadCheckpoint(through + "/checkpoint.bin", a, error)) << error;
  ASSERT_TRUE(LoadCheckpoint(cut + "/checkpoint.bin", b, error)) << error;
  EXPECT_EQ(a.epoch, 3);
  EXPECT_EQ(b.epoch, 3);
  EXPECT_EQ(a.step, b.step);
  EXPECT_EQ(a.net.w1, b.net.w1);
  EXPECT_EQ(a.net.w2, b.net.w2);
  EXPECT_EQ(a.m.w1, b.m.w1);
  EXPECT_EQ(a.v.b1, b.v.b1);
  // It learnt something: the weights moved away from their start.
  FloatNetwork start;
  InitFloatNetwork(start, settings.seed);
  EXPECT_NE(a.net.w2, start.w2);
  RemoveRun(through);
  RemoveRun(cut);
}

TEST(TrainerRun, WeightsStayInsideTheirBoundsWhateverTheSteps) {
  TrainingSet set = RandomGamesSet();
  TrainerSettings settings;
  settings.epochs = 2;
  settings.batch = 128;
  settings.threads = 2;
  settings.scaleK = 50;
  settings.learningRate = 2.0;  // huge steps push every weight to its bound
  settings.outDir = TempDir();
  ASSERT_EQ(RunTraining(set, settings), 0);
  TrainerState state;
  std::string error;
  ASSERT_TRUE(LoadCheckpoint(settings.outDir + "/checkpoint.bin", state, error)) << error;
  float most1 = 0, most2 = 0;
  for (float w : state.net.w1) most1 = std::max(most1, std::fabs(w));
  for (float w : state.net.b1) most1 = std::max(most1, std::fabs(w));
  for (float w : state.net.w2) most2 = std::max(most2, std::fabs(w));
  EXPECT_LE(most1, kFeatureWeightLimit);
  EXPECT_LE(most2, kOutputWeightLimit);
  EXPECT_GT(most1, 3.0f);  // the bound was reached, not merely respected
  EXPECT_GT(most2, 1.5f);
  RemoveRun(settings.outDir);
}

// The network goes out before the checkpoint that says its epoch is done, and
// a failed write leaves no temporary file behind.
TEST(TrainerRun, AFailedWriteLeavesNoCheckpointAheadOfItsNetworkAndNoTemporaryFile) {
  TrainingSet set = RandomGamesSet();
  std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  // network.qnn.tmp cannot be made: the epoch's network cannot be written.
  ASSERT_EQ(mkdir((dir + "/network.qnn.tmp").c_str(), 0700), 0);
  TrainerSettings settings = SmallRun(dir);
  settings.epochs = 1;
  EXPECT_EQ(RunTraining(set, settings), 1);
  EXPECT_FALSE(Exists(dir + "/checkpoint.bin")) << "a checkpoint says epoch 1 is done without its network";
  rmdir((dir + "/network.qnn.tmp").c_str());

  // checkpoint.bin is a folder with something in it: the rename fails.
  ASSERT_EQ(mkdir((dir + "/checkpoint.bin").c_str(), 0700), 0);
  WriteBytes(dir + "/checkpoint.bin/x", "x");
  EXPECT_EQ(RunTraining(set, settings), 1);
  EXPECT_FALSE(Exists(dir + "/checkpoint.bin.tmp"));
  EXPECT_FALSE(Exists(dir + "/network.qnn.tmp"));
  RemoveRun(dir);
}

TEST(TrainerRun, AResumeAtAnEpochsEndWritesItsNetworkWhenMissingOrNotThatEpochs) {
  TrainingSet set = RandomGamesSet();
  std::string one = TempDir(), two = TempDir();
  ASSERT_FALSE(one.empty() || two.empty());
  TrainerSettings settings = SmallRun(one);
  settings.epochs = 1;
  ASSERT_EQ(RunTraining(set, settings), 0);
  settings = SmallRun(two);
  ASSERT_EQ(RunTraining(set, settings), 0);
  const std::string firstEpoch = FileBytes(one + "/network.qnn");
  const std::string network = FileBytes(two + "/network.qnn");
  const std::string checkpoint = FileBytes(two + "/checkpoint.bin");
  ASSERT_FALSE(network.empty());
  ASSERT_FALSE(network == firstEpoch);

  // A kill before the last network went out: none, or the epoch before's.
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "the epoch before's");
    if (missing) {
      std::remove((two + "/network.qnn").c_str());
    } else {
      WriteBytes(two + "/network.qnn", firstEpoch);
    }
    settings.resume = two + "/checkpoint.bin";
    EXPECT_EQ(RunTraining(set, settings), 0);
    EXPECT_TRUE(FileBytes(two + "/network.qnn") == network);
    EXPECT_TRUE(FileBytes(two + "/checkpoint.bin") == checkpoint);
  }
  RemoveRun(one);
  RemoveRun(two);
}

// A checkpoint's bytes with one field changed and the checksum made good again.
std::string Resealed(std::string bytes, size_t at, const void* value, size_t size) {
  std::memcpy(bytes.data() + at, value, size);
  uint64_t sum = Fnv1a64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 8);
  std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
  return bytes;
}

TEST(TrainerCheckpoint, ADamagedCheckpointOrOneWithABadFieldIsRefused) {
  const OneEpochRun run;
  ASSERT_EQ(run.status, 0);
  const TrainingSet& set = run.set;
  const std::string& dir = run.dir;
  const std::string path = dir + "/checkpoint.bin";
  const std::string good = FileBytes(path);
  TrainerState state;
  std::string error;
  ASSERT_TRUE(LoadCheckpoint(path, state, error)) << error;

  // Fields: step at 4, epoch at 12, batch at 16, K at 20, then the weights.
  const int32_t minusOne = -1, minusThree = -3;
  const double zeroK = 0, nanK = std::nan("");
  const float nanWeight = std::nanf("");
  // Shape fields at 28: hidden, king buckets, mirrored, output buckets, the 64-byte map.
  const uint32_t hidden100 = 100, buckets17 = 17, mirrored2 = 2, zeroBuckets = 0;
  const uint8_t bucket1 = 1;
  std::string flipped = good;
  flipped[5000] = static_cast<char>(flipped[5000] ^ 1);
  // The formats before the shape was recorded (80 bytes after K): with a
  // checksum ("QCK2"), and before checksums ("QCKP", no checksum at the end).
  const size_t shapeAt = 28, shapeBytes = 80;
  std::string unshaped = good.substr(0, shapeAt) + good.substr(shapeAt + shapeBytes);
  unshaped[3] = '2';
  unshaped = Resealed(unshaped, 0, "QCK2", 4);
  std::string oldFormat = unshaped.substr(0, unshaped.size() - 8);
  oldFormat[3] = 'P';
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"a flipped bit", flipped, "damaged (its checksum does not match)"},
      {"cut", good.substr(0, good.size() - 100), "cut short"},
      {"a byte more", good + "x", "longer than a checkpoint"},
      {"empty", "", "not a checkpoint"},
      {"the format before checksums, cut", oldFormat.substr(0, oldFormat.size() - 1), "cut short"},
      {"the format before checksums, with a checksum", oldFormat + good.substr(good.size() - 8),
       "longer than a checkpoint"},
      {"the format before checksums, batch -1", Resealed(oldFormat + "12345678", 16, &minusOne, 4).substr(0,
                                                                                                   oldFormat.size()),
       "a negative epoch or batch"},
      {"batch -1", Resealed(good, 16, &minusOne, 4), "a negative epoch or batch"},
      {"epoch -3", Resealed(good, 12, &minusThree, 4), "a negative epoch or batch"},
      {"K 0", Resealed(good, 20, &zeroK, 8), "K is not a positive number"},
      {"K nan", Resealed(good, 20, &nanK, 8), "K is not a positive number"},
      {"a weight nan", Resealed(good, 28 + 4 * 777, &nanWeight, 4), "a weight that is not a finite number"},
      {"hidden 100", Resealed(good, 28, &hidden100, 4), "a network shape the format does not allow"},
      {"17 king buckets", Resealed(good, 32, &buckets17, 4), "a network shape the format does not allow"},
      {"mirrored 2", Resealed(good, 36, &mirrored2, 4), "a network shape the format does not allow"},
      {"no output bucket", Resealed(good, 40, &zeroBuckets, 4), "a network shape the format does not allow"},
      {"bucket 1 of 1", Resealed(good, 44 + 9, &bucket1, 1), "a network shape the format does not allow"},
      {"cut in the shape", good.substr(0, 60), "cut short"},
  };
  const std::string bad = dir + "/bad.bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(bad, c.bytes);
    EXPECT_FALSE(LoadCheckpoint(bad, state, error));
    EXPECT_EQ(error, "checkpoint " + bad + " is refused: " + c.reason);
  }

  // The formats before read as they did, as the first shape.
  for (const std::string& earlier : {oldFormat, unshaped}) {
    SCOPED_TRACE(earlier.substr(0, 4));
    TrainerState before;
    WriteBytes(bad, earlier);
    ASSERT_TRUE(LoadCheckpoint(bad, before, error)) << error;
    ASSERT_TRUE(LoadCheckpoint(path, state, error)) << error;
    EXPECT_TRUE(SameNetworkShape(before.net.shape, FirstNetworkShape()));
    EXPECT_EQ(before.step, state.step);
    EXPECT_EQ(before.epoch, state.epoch);
    EXPECT_EQ(before.net.w1, state.net.w1);
    EXPECT_EQ(before.v.b2, state.v.b2);
  }

  // Fields that read but do not fit the run: nothing is trained or written.
  const int32_t hugeEpoch = 1000000, twelve = 12;
  struct Misfit {
    const char* what;
    std::string bytes;
  };
  const Misfit misfits[] = {{"epoch 1000000", Resealed(good, 12, &hugeEpoch, 4)},
                            {"batch 12 of 11", Resealed(good, 16, &twelve, 4)}};
  std::string out = TempDir();
  ASSERT_FALSE(out.empty());
  for (const Misfit& m : misfits) {
    SCOPED_TRACE(m.what);
    WriteBytes(bad, m.bytes);
    ASSERT_TRUE(LoadCheckpoint(bad, state, error)) << error;
    TrainerSettings resumed = SmallRun(out);
    resumed.resume = bad;
    ExpectRefusedRun(set, resumed);
  }
  std::remove(bad.c_str());
  RemoveRun(out);
}

// A checkpoint keeps its network's shape, and a run of another shape does not
// go on from it: refused by name, nothing trained or written.
TEST(TrainerCheckpoint, KeepsItsShapeAndARunOfAnotherShapeIsRefused) {
  NetworkShape shape;
  ASSERT_TRUE(MakeNetworkShape(64, 8, 8, shape));
  const OneEpochRun run(shape);
  ASSERT_EQ(run.status, 0);
  const TrainingSet& set = run.set;
  const std::string& dir = run.dir;
  const TrainerSettings& settings = run.settings;
  const std::string out = TempDir();
  ASSERT_FALSE(out.empty());
  TrainerState state;
  std::string error;
  ASSERT_TRUE(LoadCheckpoint(dir + "/checkpoint.bin", state, error)) << error;
  EXPECT_TRUE(SameNetworkShape(state.net.shape, settings.shape));
  EXPECT_EQ(state.net.w1.size(), size_t{768} * 8 * 64);
  EXPECT_EQ(state.m.w2.size(), size_t{8} * 2 * 64);
  EXPECT_EQ(state.v.b2.size(), 8u);
  NetworkData written;
  ASSERT_TRUE(ReadNetworkFile(dir + "/network.qnn", written, error)) << error;
  EXPECT_TRUE(SameNetworkShape(written.shape, settings.shape));
  EXPECT_EQ(FileBytes(dir + "/network.qnn"),
            std::string(reinterpret_cast<const char*>(SerializeNetwork(QuantizeNetwork(state.net, 200)).data()),
                        SerializeNetwork(QuantizeNetwork(state.net, 200)).size()));

  const struct {
    int hidden, kingBuckets, outputBuckets;
  } others[] = {{128, 8, 8}, {64, 4, 8}, {64, 8, 1}, {256, 1, 1}};
  for (const auto& other : others) {
    TrainerSettings resumed = SmallRun(out);
    resumed.epochs = 2;
    resumed.resume = dir + "/checkpoint.bin";
    ASSERT_TRUE(MakeNetworkShape(other.hidden, other.kingBuckets, other.outputBuckets, resumed.shape));
    SCOPED_TRACE(ShapeText(resumed.shape));
    ExpectRefusedRun(set, resumed);
  }
  RemoveRun(out);
}

// A step that leaves weights that are not finite (here an infinite learning
// rate) stops the run; the checkpoint stays the last good one.
TEST(TrainerRun, ANonFiniteStepStopsTheRunAndKeepsTheLastGoodCheckpoint) {
  TrainingSet set = RandomGamesSet();
  std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  TrainerSettings settings = SmallRun(dir);
  settings.maxBatches = 5;
  settings.checkpointBatches = 1;
  ASSERT_EQ(RunTraining(set, settings), 0);
  const std::string good = FileBytes(dir + "/checkpoint.bin");
  settings.maxBatches = 0;
  settings.resume = dir + "/checkpoint.bin";
  settings.learningRate = 1e300;
  EXPECT_EQ(RunTraining(set, settings), 1);
  EXPECT_TRUE(FileBytes(dir + "/checkpoint.bin") == good) << "the checkpoint moved on";
  EXPECT_FALSE(Exists(dir + "/network.qnn"));
  RemoveRun(dir);
}

// Self-play games split by game into a training and a validation part: real
// data, whose scores follow the positions. Every eighth position of a game,
// so that many games make up the set and a network cannot learn them by heart.
TrainingSet SelfPlaySet() {
  AllocateTranspositionTable(4);
  SetSearchConsoleOutput(false);
  SelfPlaySettings play;
  play.visitsPerMove = 300;
  play.openingPlies = 6;
  TrainingSet set;
  for (uint32_t game = 0; set.records.size() < 3000; ++game) {
    SelfPlayGame played;
    PlaySelfPlayGame(GameSeed(3, game), game, play, nullptr, played);
    for (size_t i = 0; i < played.records.size(); i += 8) {
      const TrainingRecord& record = played.records[i];
      (game % 4 == 3 ? set.validation : set.train).push_back(static_cast<uint32_t>(set.records.size()));
      set.records.push_back(record);
    }
  }
  return set;
}

double MeanValidationLoss(const TrainingSet& set, const FloatNetwork& net, double lambda, double scaleK) {
  std::vector<NetFeatures> features(set.validation.size());
  std::vector<float> targets(set.validation.size());
  for (size_t i = 0; i < set.validation.size(); ++i) {
    const TrainingRecord& record = set.records[set.validation[i]];
    EXPECT_TRUE(FeaturesFromRecord(record, features[i], net.shape));
    targets[i] = RecordTarget(record, lambda, scaleK);
  }
  const int count = static_cast<int>(features.size());
  return SummedLoss(net, features.data(), targets.data(), count, false) / count;
}

TEST(TrainerRun, TrainingLowersTheLossOnHeldOutGamesEpochByEpoch) {
  const TrainingSet set = SelfPlaySet();
  ASSERT_GT(set.validation.size(), 300u);
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.what);
    TrainerSettings settings;
    settings.batch = 64;
    settings.threads = 2;
    settings.scaleK = 200;
    // The bucketed shape spreads the few positions over many more weights: longer steps.
    settings.learningRate = c.kingBuckets == 1 ? 0.001 : 0.003;
    settings.checkpointBatches = 0;
    settings.shape = ShapeOf(c);
    settings.outDir = TempDir();
    ASSERT_FALSE(settings.outDir.empty());
    std::vector<double> losses;
    // One epoch at a time, each run going on from the last one's checkpoint.
    for (int epochs = 1; epochs <= 3; ++epochs) {
      settings.epochs = epochs;
      settings.resume = epochs == 1 ? "" : settings.outDir + "/checkpoint.bin";
      ASSERT_EQ(RunTraining(set, settings), 0);
      TrainerState state;
      std::string error;
      ASSERT_TRUE(LoadCheckpoint(settings.outDir + "/checkpoint.bin", state, error)) << error;
      ASSERT_EQ(state.epoch, epochs);
      losses.push_back(MeanValidationLoss(set, state.net, settings.lambda, settings.scaleK));
    }
    // Adam's first steps leave the near-even start; from there every epoch must do better.
    for (size_t i = 1; i < losses.size(); ++i) EXPECT_LT(losses[i], losses[i - 1]) << "epoch " << i + 1;
    EXPECT_LT(losses.back(), 0.9 * losses.front());
    RemoveRun(settings.outDir);
  }
}

}  // namespace
