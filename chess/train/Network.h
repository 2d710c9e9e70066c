// The evaluation network as the trainer holds it: floats of any shape the
// format allows, and the integers they round to (the format, its inputs, its
// file and the integer evaluation are NetworkFormat.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NetworkFormat.h"

constexpr int kNetInputs = kNetworkInputs;  // the first shape's
constexpr int kNetHidden = kNetworkHidden;
constexpr int kNetQA = kNetworkQA;
constexpr int kNetQB = kNetworkQB;
// Bounds that keep the quantized sums in range: 32 men and the bias of at
// most 3.8 * 255 each fit an int16, and v * W2q fits an int16 for v <= 255.
constexpr float kFeatureWeightLimit = 3.8f;
constexpr float kOutputWeightLimit = 127.0f / 64.0f;

struct FloatNetwork {
  NetworkShape shape;
  std::vector<float> w1;  // [768 * kingBuckets][hidden]
  std::vector<float> b1;  // [hidden]
  std::vector<float> w2;  // [outputBuckets][2 * hidden]: per bucket the side to move's half, then the other side's
  std::vector<float> b2;  // [outputBuckets]
};

// The shape of `hidden` neurons, the named king-bucket layout of `kingBuckets`
// and `outputBuckets` output buckets; false when the format has no such shape.
bool MakeNetworkShape(int hidden, int kingBuckets, int outputBuckets, NetworkShape& shape);
// "hidden 512, king buckets 8 (mirrored), output buckets 8"
std::string ShapeText(const NetworkShape& shape);

// Zeroes, sized for `shape`.
void ResizeFloatNetwork(FloatNetwork& net, const NetworkShape& shape = FirstNetworkShape());
// Small random weights from `seed`, biases zero.
void InitFloatNetwork(FloatNetwork& net, uint64_t seed, const NetworkShape& shape = FirstNetworkShape());
// Clamps every weight to the bounds above.
void ClipFloatNetwork(FloatNetwork& net);

// The float model's output y (eval in centipawns = y * outputScale), with the output bucket of `features`.
double FloatForward(const FloatNetwork& net, const NetFeatures& features);

// Rounds the clipped float network to integers.
NetworkData QuantizeNetwork(const FloatNetwork& net, int outputScale);

// The integer evaluation in centipawns, side to move's view, before any clamp (NetworkReferenceOutput).
int IntegerEvaluate(const NetworkData& net, const NetFeatures& features);

// The file image: version 1 for the first shape, else version 2.
std::vector<uint8_t> SerializeNetwork(const NetworkData& net);
// Writes `bytes` to `path` through a synced temporary file, which a failure removes.
bool ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteNetworkFile(const std::string& path, const NetworkData& net);
// False with `error` saying what is wrong when the bytes are not a network file.
bool ParseNetwork(const std::vector<uint8_t>& bytes, NetworkData& net, std::string& error);
bool ReadNetworkFile(const std::string& path, NetworkData& net, std::string& error);
