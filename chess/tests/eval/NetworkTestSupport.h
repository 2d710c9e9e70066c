// Network files made by the tests: seeded weights, written in the file format
// byte by byte, with the float model they were quantized from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Board.h"
#include "NetworkFormat.h"

// A float network of the file's shape, the weights drawn uniformly within the given bounds.
struct FloatNetwork {
  std::vector<float> w1;  // [768][256], input-major
  std::vector<float> b1;  // [256]
  std::vector<float> w2;  // [512], the side to move's half first
  float b2;
  int32_t outputScale;
};
FloatNetwork SeededFloatNetwork(uint32_t seed, float w1Bound, float b1Bound, float w2Bound, float b2Bound);

// The file image of the float network quantized (QA 255, QB 64), checksum included.
std::vector<uint8_t> QuantizedImage(const FloatNetwork& network);

// The header's eight numbers (version ... outputScale) may be changed before the checksum is made.
struct ImageHeader {
  uint32_t version = 1, inputs = 768, hidden = 256, outputs = 1, activation = 1;
  int32_t qa = 255, qb = 64, outputScale = 400;
};
// Integer weights drawn from the given bounds, written under `header`.
std::vector<uint8_t> SeededImage(uint32_t seed, int w1Bound, int b1Bound, int w2Bound, int b2Bound,
                                 const ImageHeader& header = ImageHeader{});

// The checksum of every byte but the last eight, written into them.
void SealImage(std::vector<uint8_t>& image);

// The float model's score for side[0], in centipawns.
double FloatModelCentipawns(const FloatNetwork& network, const GameBoard& board);

// The integer evaluation computed straight from a file image, with none of the
// engine's network code: the reference the engine must equal.
int64_t ReferenceCentipawns(const std::vector<uint8_t>& image, const GameBoard& board);

// A file in the test's temporary folder holding `bytes`; its path.
std::string WriteTemporaryFile(const std::string& name, const std::vector<uint8_t>& bytes);

// A network of any shape with integer weights drawn from the given bounds (feature biases from
// -b1Bound / 2 to b1Bound, as SeededImage draws them) and output scale 400.
NetworkData SeededNetworkData(uint32_t seed, const NetworkShape& shape, int w1Bound, int b1Bound, int w2Bound,
                              int b2Bound);
// The shape with `hidden` neurons, one of KingBucketLayout's layouts and `outputBuckets`.
NetworkShape TestShape(int hidden, int kingBuckets, int outputBuckets);
