// The evaluation network as the trainer holds it: floats, and the integers
// they round to (the format, its inputs and its file are NetworkFormat.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NetworkFormat.h"

constexpr int kNetInputs = kNetworkInputs;
constexpr int kNetHidden = kNetworkHidden;
constexpr int kNetQA = kNetworkQA;
constexpr int kNetQB = kNetworkQB;
// Bounds that keep the quantized sums in range: 32 men and the bias of at
// most 3.8 * 255 each fit an int16, and v * W2q fits an int16 for v <= 255.
constexpr float kFeatureWeightLimit = 3.8f;
constexpr float kOutputWeightLimit = 127.0f / 64.0f;

struct FloatNetwork {
  std::vector<float> w1;  // [768][256]
  std::vector<float> b1;  // [256]
  std::vector<float> w2;  // [512]: the side to move's half, then the other side's
  float b2;
};

struct QuantizedNetwork {
  int32_t outputScale;
  std::vector<int16_t> w1;
  std::vector<int16_t> b1;
  std::vector<int16_t> w2;
  int32_t b2;
};

void ResizeFloatNetwork(FloatNetwork& net);
// Small random weights from `seed`, biases zero.
void InitFloatNetwork(FloatNetwork& net, uint64_t seed);
// Clamps every weight to the bounds above.
void ClipFloatNetwork(FloatNetwork& net);

// The float model's output y (eval in centipawns = y * outputScale).
double FloatForward(const FloatNetwork& net, const NetFeatures& features);

// Rounds the clipped float network to integers.
QuantizedNetwork QuantizeNetwork(const FloatNetwork& net, int outputScale);

// The integer evaluation in centipawns, side to move's view, before any clamp (NetworkReferenceOutput).
int IntegerEvaluate(const QuantizedNetwork& net, const NetFeatures& features);

std::vector<uint8_t> SerializeNetwork(const QuantizedNetwork& net);
// Writes `bytes` to `path` through a synced temporary file, which a failure removes.
bool ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteNetworkFile(const std::string& path, const QuantizedNetwork& net);
// False with `error` saying what is wrong when the bytes are not a network file.
bool ParseNetwork(const std::vector<uint8_t>& bytes, QuantizedNetwork& net, std::string& error);
bool ReadNetworkFile(const std::string& path, QuantizedNetwork& net, std::string& error);
