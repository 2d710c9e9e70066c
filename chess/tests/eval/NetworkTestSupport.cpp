/*
 * Builds seeded networks, as floats, as file bytes or as the engine's own structure, and scores
 * boards from the first two by plain loops. An image is written in a fixed order: header, feature
 * weights, feature biases, output weights, output bias, then eight checksum bytes, which are
 * filled in last because they cover everything before them. The two scorers share the same list of
 * men and the same input numbering, so they differ only in their arithmetic. The readers and
 * writers here must agree on that byte layout.
 */
#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Lowest byte first, whatever the byte order of the machine.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// A value outside 16 bits wraps instead of being clamped, so callers must keep their weights in
// range.
void Put16(std::vector<uint8_t>& out, int value) {
  const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
  out.push_back(static_cast<uint8_t>(bits));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

// Replaces whatever out held. Four letters and eight 32-bit numbers make 36 bytes, which is where
// the feature weights begin.
void PutHeader(std::vector<uint8_t>& out, const ImageHeader& header) {
  out = {'Q', 'N', 'N', 'E'};
  Put32(out, header.version);
  Put32(out, header.inputs);
  Put32(out, header.hidden);
  Put32(out, header.outputs);
  Put32(out, header.activation);
  Put32(out, static_cast<uint32_t>(header.qa));
  Put32(out, static_cast<uint32_t>(header.qb));
  Put32(out, static_cast<uint32_t>(header.outputScale));
}

int32_t Get32(const std::vector<uint8_t>& image, size_t at) {
  // The top byte is widened to unsigned first, as shifting it by 24 in a signed int could
  // overflow.
  return static_cast<int32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                              static_cast<uint32_t>(image[at + 3]) << 24);
}
int Get16(const std::vector<uint8_t>& image, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(image[at] | image[at + 1] << 8));
}

// The men of the board as (colour, type, square), read from the bitboards.
struct Man {
  int colour, type, square;
};
std::vector<Man> MenOf(const GameBoard& board) {
  std::vector<Man> men;
  for (int s = 0; s < 2; ++s) {
    for (int square = 0; square < 64; ++square) {
      if (!((board.side[s].pieces >> square) & 1)) continue;
      men.push_back({board.side[s].colour, board.squares[square], square});
    }
  }
  return men;
}

// Written out here from the format, apart from the engine's own helper.
int InputOf(int perspective, const Man& man) {
  // Black's view flips the ranks and keeps the files: square 12 becomes (7 - 1) * 8 + 4 = 52. Seen
  // by Black, a White man of type 1 there is input 384 + 0 + 52 = 436.
  const int relative = perspective == White ? man.square : (7 - man.square / 8) * 8 + man.square % 8;
  return (man.colour == perspective ? 0 : 384) + (man.type - 1) * 64 + relative;
}

}  // namespace

FloatNetwork SeededFloatNetwork(uint32_t seed, float w1Bound, float b1Bound, float w2Bound, float b2Bound) {
  std::mt19937 random(seed);
  auto draw = [&](float bound) { return std::uniform_real_distribution<float>(-bound, bound)(random); };
  FloatNetwork n;
  n.w1.resize(768 * 256);
  for (float& w : n.w1) w = draw(w1Bound);
  n.b1.resize(256);
  // Centred on 0.25, inside the 0 to 1 clamp, so that with small bounds a neuron starts off
  // neither limit.
  for (float& b : n.b1) b = 0.25f + draw(b1Bound);
  n.w2.resize(512);
  for (float& w : n.w2) w = draw(w2Bound);
  n.b2 = draw(b2Bound);
  n.outputScale = 400;
  return n;
}

// The image must already have its eight last bytes; their old contents do not enter the hash. Any
// later change to the other bytes calls for sealing again.
void SealImage(std::vector<uint8_t>& image) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i + 8 < image.size(); ++i) {
    hash ^= image[i];
    hash *= 1099511628211ull;
  }
  for (int i = 0; i < 8; ++i) image[image.size() - 8 + i] = static_cast<uint8_t>(hash >> (8 * i));
}

std::vector<uint8_t> QuantizedImage(const FloatNetwork& n) {
  ImageHeader header;
  header.outputScale = n.outputScale;
  std::vector<uint8_t> out;
  PutHeader(out, header);
  for (float w : n.w1) Put16(out, static_cast<int>(std::lround(w * 255)));
  for (float b : n.b1) Put16(out, static_cast<int>(std::lround(b * 255)));
  for (float w : n.w2) Put16(out, static_cast<int>(std::lround(w * 64)));
  // The output bias is added to sums that carry both scales, so it is multiplied by 255 and by 64.
  Put32(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(static_cast<double>(n.b2) * 255 * 64))));
  out.resize(out.size() + 8);
  SealImage(out);
  return out;
}

// The header is only written, never used for sizes: the body keeps 768 inputs and 256 neurons even
// when the header says otherwise.
std::vector<uint8_t> SeededImage(uint32_t seed, int w1Bound, int b1Bound, int w2Bound, int b2Bound,
                                 const ImageHeader& header) {
  std::mt19937 random(seed);
  auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<uint8_t> out;
  PutHeader(out, header);
  for (int i = 0; i < 768 * 256; ++i) Put16(out, draw(-w1Bound, w1Bound));
  for (int i = 0; i < 256; ++i) Put16(out, draw(-b1Bound / 2, b1Bound));
  for (int i = 0; i < 512; ++i) Put16(out, draw(-w2Bound, w2Bound));
  Put32(out, static_cast<uint32_t>(draw(-b2Bound, b2Bound)));
  out.resize(out.size() + 8);
  SealImage(out);
  return out;
}

double FloatModelCentipawns(const FloatNetwork& n, const GameBoard& board) {
  const std::vector<Man> men = MenOf(board);
  const int us = board.side[0].colour;
  double y = n.b2;
  for (int half = 0; half < 2; ++half) {
    // Flipping the lowest bit gives the other colour. The half for side[0] comes first and uses
    // the first 256 output weights.
    const int perspective = half == 0 ? us : us ^ 1;
    for (int j = 0; j < 256; ++j) {
      double a = n.b1[j];
      for (const Man& man : men) a += n.w1[InputOf(perspective, man) * 256 + j];
      const double clipped = a < 0 ? 0 : (a > 1 ? 1 : a);
      y += clipped * clipped * n.w2[half * 256 + j];
    }
  }
  return y * n.outputScale;
}

int64_t ReferenceCentipawns(const std::vector<uint8_t>& image, const GameBoard& board) {
  // Byte offsets for the 768 by 256 shape, whatever the header says; weights and biases take two
  // bytes each.
  const size_t w1 = 36, b1 = w1 + 2 * 768 * 256, w2 = b1 + 2 * 256, b2 = w2 + 2 * 512;
  const int32_t outputScale = Get32(image, 32);
  const std::vector<Man> men = MenOf(board);
  const int us = board.side[0].colour;
  int64_t total = 0;
  for (int half = 0; half < 2; ++half) {
    const int perspective = half == 0 ? us : us ^ 1;
    int32_t sum = 0;
    for (int j = 0; j < 256; ++j) {
      // The accumulator is cut to 16 bits after every man, so an overflow wraps as in 16-bit
      // lanes.
      int16_t acc = static_cast<int16_t>(Get16(image, b1 + 2 * j));
      for (const Man& man : men)
        acc = static_cast<int16_t>(acc + Get16(image, w1 + 2 * (InputOf(perspective, man) * 256 + j)));
      const int v = acc < 0 ? 0 : (acc > 255 ? 255 : acc);
      // The product with the weight is cut to 16 bits before the second factor: 255 * 127 = 32385
      // fits, while 255 * 129 = 32895 wraps to -32641. A half's 256 terms then stay within 32
      // bits.
      sum += static_cast<int32_t>(static_cast<int16_t>(v * Get16(image, w2 + 2 * (half * 256 + j)))) * v;
    }
    total += sum;
  }
  // Dividing by 255 brings the squared activation down to the bias's scale of 255 * 64, so the
  // bias can only be added afterwards. Both divisions round toward zero. With a scale of 400, an
  // out of 16320 gives 400 centipawns.
  const int64_t out = total / 255 + Get32(image, b2);
  return out * outputScale / (255 * 64);
}

// Draws in the same order as SeededImage, so with 256 neurons, one king bucket and one output
// bucket the same seed and bounds give the same weights.
NetworkData SeededNetworkData(uint32_t seed, const NetworkShape& shape, int w1Bound, int b1Bound, int w2Bound,
                              int b2Bound) {
  std::mt19937 random(seed);
  auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  NetworkData net;
  net.shape = shape;
  net.outputScale = 400;
  net.featureWeights.resize(size_t{768} * shape.kingBuckets * shape.hidden);
  for (int16_t& w : net.featureWeights) w = static_cast<int16_t>(draw(-w1Bound, w1Bound));
  net.featureBias.resize(shape.hidden);
  for (int16_t& b : net.featureBias) b = static_cast<int16_t>(draw(-b1Bound / 2, b1Bound));
  net.outputWeights.resize(size_t{2} * shape.hidden * shape.outputBuckets);
  for (int16_t& w : net.outputWeights) w = static_cast<int16_t>(draw(-w2Bound, w2Bound));
  net.outputBias.resize(shape.outputBuckets);
  for (int32_t& b : net.outputBias) b = draw(-b2Bound, b2Bound);
  return net;
}

NetworkShape TestShape(int hidden, int kingBuckets, int outputBuckets) {
  NetworkShape shape = FirstNetworkShape();
  shape.hidden = hidden;
  // A refused layout fails the running test but does not stop it; the shape is still returned.
  EXPECT_TRUE(KingBucketLayout(kingBuckets, shape)) << kingBuckets;
  shape.outputBuckets = outputBuckets;
  return shape;
}

std::string WriteTemporaryFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  // The path comes back even when the file could not be opened, with the failure already recorded.
  // An existing file of that name is overwritten, and empty bytes leave an empty file.
  if (file == nullptr) return path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}
