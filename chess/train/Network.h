// The evaluation network as the trainer holds it (floats) and as it is
// written (integers): 768 piece-square inputs per perspective, one shared
// feature transformer to 256 hidden neurons per perspective, squared clipped
// ReLU, one output; the side to move's half first.
//
// File (little-endian, no padding): "QNNE", uint32 version 1, inputs 768,
// hidden 256, outputs 1, activation 1, int32 QA 255, QB 64, outputScale,
// int16 featureWeights[768][256] (input-major), int16 featureBias[256],
// int16 outputWeights[512], int32 outputBias, uint64 FNV-1a 64 of every byte
// before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kNetInputs = 768;
constexpr int kNetHidden = 256;
constexpr int kNetQA = 255;
constexpr int kNetQB = 64;
constexpr uint32_t kNetVersion = 1;
constexpr uint32_t kNetActivationSCReLU = 1;
// Bounds that keep the quantized sums in range: 32 men and the bias of at
// most 3.8 * 255 each fit an int16, and v * W2q fits an int16 for v <= 255.
constexpr float kFeatureWeightLimit = 3.8f;
constexpr float kOutputWeightLimit = 127.0f / 64.0f;

// The active inputs of one position from both perspectives: `us` seen by the
// side to move, `them` by the other side, `count` of each.
struct NetFeatures {
  int count;
  uint16_t us[32];
  uint16_t them[32];
};

// Input of a man of `colour` and `type` (Pawn 1 .. King 6) on `square` for `perspective` (White 1, Black 0).
inline int FeatureIndex(int perspective, int colour, int type, int square) {
  int relative = perspective == 1 ? square : (square ^ 56);
  return (colour == perspective ? 0 : 384) + (type - 1) * 64 + relative;
}

inline void AddFeatureMan(NetFeatures& features, int sideToMove, int colour, int type, int square) {
  features.us[features.count] = static_cast<uint16_t>(FeatureIndex(sideToMove, colour, type, square));
  features.them[features.count] = static_cast<uint16_t>(FeatureIndex(1 - sideToMove, colour, type, square));
  ++features.count;
}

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

// The integer evaluation in centipawns, side to move's view, before any clamp.
int IntegerEvaluate(const QuantizedNetwork& net, const NetFeatures& features);

// FNV-1a 64 over `size` bytes.
uint64_t Fnv1a64(const uint8_t* bytes, size_t size);

std::vector<uint8_t> SerializeNetwork(const QuantizedNetwork& net);
// Writes `bytes` to `path` through a synced temporary file, which a failure removes.
bool ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteNetworkFile(const std::string& path, const QuantizedNetwork& net);
// False with `error` saying what is wrong when the bytes are not a network file.
bool ParseNetwork(const std::vector<uint8_t>& bytes, QuantizedNetwork& net, std::string& error);
bool ReadNetworkFile(const std::string& path, QuantizedNetwork& net, std::string& error);
