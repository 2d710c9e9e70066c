// Every SIMD implementation gives the portable kernels' numbers, lane for lane.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NetworkEvaluate.h"
#include "NetworkGames.h"
#include "NetworkKernels.h"
#include "NetworkTestSupport.h"

namespace {

// The SIMD kernels this build has, whether or not this processor runs them.
std::vector<const NetworkKernels*> SimdKernels() {
  std::vector<const NetworkKernels*> kernels;
#if defined(__x86_64__)
  kernels.push_back(&kAvx2Kernels);
#endif
#if defined(__aarch64__)
  kernels.push_back(&kNeonKernels);
#endif
  return kernels;
}

bool ProcessorRuns(const NetworkKernels* kernels) {
#if defined(__x86_64__)
  if (kernels == &kAvx2Kernels) return ProcessorHasAvx2();
#endif
  return kernels != nullptr;
}

class NetworkKernelsAgree : public ::testing::TestWithParam<const NetworkKernels*> {
 protected:
  void SetUp() override {
    if (!ProcessorRuns(GetParam())) GTEST_SKIP() << "this processor cannot run " << GetParam()->name;
  }
  void TearDown() override { gNetworkKernels = WidestNetworkKernels(); }
};

// Every width a network may have that a kernel treats its own way: the three
// of a known length and two of a length known only at run time.
constexpr int kWidths[] = {256, 512, 1024, 64, 192};

std::vector<int16_t> Lanes(std::mt19937& random, int count, int low, int high) {
  std::vector<int16_t> lanes(count);
  for (int16_t& lane : lanes)
    lane = static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(random));
  return lanes;
}

TEST_P(NetworkKernelsAgree, OnUpdatesOfEveryCountEvenWhereTheyWrap) {
  std::mt19937 random(3);
  for (const int width : kWidths) {
    for (int round = 0; round < 200; ++round) {
      // Small values, and full-range ones that wrap around 16 bits.
      const int bound = round % 2 ? 32767 : 500;
      const std::vector<int16_t> from = Lanes(random, width, -bound, bound);
      std::vector<std::vector<int16_t>> rows;
      for (int r = 0; r < 2 * kMaxAccumulatorRows; ++r) rows.push_back(Lanes(random, width, -bound, bound));
      const int16_t* added[kMaxAccumulatorRows];
      const int16_t* removed[kMaxAccumulatorRows];
      const int addedCount = round < 100 ? round % 4 : round % (kMaxAccumulatorRows + 1);
      const int removedCount = round < 100 ? (round / 4) % 4 : (round * 7) % (kMaxAccumulatorRows + 1);
      for (int r = 0; r < kMaxAccumulatorRows; ++r) {
        added[r] = rows[r].data();
        removed[r] = rows[kMaxAccumulatorRows + r].data();
      }
      const NetworkKernels& simd = *GetParam();
      // One lane past the width on each side stays as it was.
      std::vector<int16_t> portable(width + 1, 77), wide(width + 1, 77);
      kPortableKernels.update(from.data(), portable.data(), added, addedCount, removed, removedCount, width);
      simd.update(from.data(), wide.data(), added, addedCount, removed, removedCount, width);
      ASSERT_EQ(portable, wide) << simd.name << ", width " << width << ", round " << round << ", "
                                << addedCount << " added, " << removedCount << " removed";
      ASSERT_EQ(wide[width], 77) << "width " << width;
    }
  }
}

TEST_P(NetworkKernelsAgree, OnOutputSumsAcrossTheClampAndTheProductsLimits) {
  const NetworkKernels& simd = *GetParam();
  std::mt19937 random(4);
  for (const int width : kWidths) {
    for (int round = 0; round < 300; ++round) {
      const int spread = round % 3 == 0 ? 32767 : 600;
      const std::vector<int16_t> accumulator = Lanes(random, width, -spread, spread);
      // Within the trainer's bounds (|w| <= 127), then any 16-bit weight.
      const int weightBound = round % 2 ? 127 : 32767;
      const std::vector<int16_t> weights = Lanes(random, width, -weightBound, weightBound);
      EXPECT_EQ(kPortableKernels.outputSum(accumulator.data(), weights.data(), width),
                simd.outputSum(accumulator.data(), weights.data(), width))
          << "width " << width << ", round " << round;
    }
    // Every lane at the ceiling with the largest weights: the sum's extremes,
    // past 2^31 from 512 lanes on.
    const std::vector<int16_t> full(width, 1000), high(width, 127), low(width, -127);
    const int64_t extreme = int64_t{width} * 255 * 255 * 127;
    EXPECT_EQ(simd.outputSum(full.data(), high.data(), width), extreme) << width;
    EXPECT_EQ(simd.outputSum(full.data(), low.data(), width), -extreme) << width;
    EXPECT_EQ(kPortableKernels.outputSum(full.data(), high.data(), width), extreme) << width;
    EXPECT_EQ(kPortableKernels.outputSum(full.data(), low.data(), width), -extreme) << width;
  }
}

TEST_P(NetworkKernelsAgree, OnWholeEvaluationsOfRandomGames) {
  const std::vector<uint8_t> image = SeededImage(41, 300, 300, 127, 100000);
  ASSERT_EQ(UseNetworkBytes(image.data(), image.size()), NetworkFileOk);
  auto stackPortable = std::make_unique<AccumulatorStack>();
  auto stackWide = std::make_unique<AccumulatorStack>();
  ClearAccumulatorStack(*stackPortable);
  ClearAccumulatorStack(*stackWide);
  int differences = 0, distinct = 0, last = 0;
  GameCoverage coverage;
  PlayRandomGames(8, 30, true, coverage, [&](const GameBoard& board, int ply) {
    gNetworkKernels = &kPortableKernels;
    const int64_t portable =
        NetworkOutputCentipawns(AccumulatorFor(*stackPortable, board, ply), board.side[0].colour);
    gNetworkKernels = GetParam();
    const int64_t wide =
        NetworkOutputCentipawns(AccumulatorFor(*stackWide, board, ply), board.side[0].colour);
    if (portable != wide) ++differences;
    if (portable != last) ++distinct;
    last = static_cast<int>(portable);
  });
  EXPECT_EQ(differences, 0);
  EXPECT_GT(distinct, coverage.positions / 2) << "the scores must vary for the comparison to mean anything";
}

TEST(NetworkKernelsChoice, IsTheWidestThisBuildAndProcessorRun) {
#if defined(__x86_64__)
  EXPECT_STREQ(WidestNetworkKernels()->name, ProcessorHasAvx2() ? "avx2" : "portable");
#elif defined(__aarch64__)
  EXPECT_STREQ(WidestNetworkKernels()->name, "neon");
#else
  EXPECT_STREQ(WidestNetworkKernels()->name, "portable");
#endif
  EXPECT_EQ(gNetworkKernels, WidestNetworkKernels()) << "the kernels in use at start-up";
}

// On a build with no SIMD kernels (a 32-bit one) the portable kernels are the only ones.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NetworkKernelsAgree);
INSTANTIATE_TEST_SUITE_P(Simd, NetworkKernelsAgree, ::testing::ValuesIn(SimdKernels()),
                         [](const ::testing::TestParamInfo<const NetworkKernels*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
