#include "Network.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Random.h"

namespace {

float Uniform(uint64_t& state, float limit) {
  double unit = static_cast<double>(SplitMix64(state) >> 11) * (1.0 / 9007199254740992.0);
  return static_cast<float>((unit * 2.0 - 1.0) * limit);
}

float Activation(float x) {
  float c = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
  return c * c;
}

NetworkWeights WeightsOf(const QuantizedNetwork& net) {
  return {net.w1.data(), net.b1.data(), net.w2.data(), net.b2, net.outputScale};
}

// The trainer's words for each refusal, in NetworkFault's order.
constexpr const char* kTrainerFaultTexts[] = {"",
                                              "cannot open",
                                              "short file",
                                              "trailing bytes",
                                              "wrong magic",
                                              "wrong version",
                                              "wrong sizes",
                                              "wrong activation",
                                              "wrong scales",
                                              "checksum mismatch",
                                              "not a regular file",
                                              "weights out of range"};
static_assert(sizeof kTrainerFaultTexts / sizeof kTrainerFaultTexts[0] == NetworkFileWeightRange + 1,
              "a text for every refusal");

}  // namespace

void ResizeFloatNetwork(FloatNetwork& net) {
  net.w1.assign(size_t{kNetInputs} * kNetHidden, 0.0f);
  net.b1.assign(kNetHidden, 0.0f);
  net.w2.assign(2 * kNetHidden, 0.0f);
  net.b2 = 0.0f;
}

void InitFloatNetwork(FloatNetwork& net, uint64_t seed) {
  ResizeFloatNetwork(net);
  uint64_t state = seed;
  // About 30 men are active: their sum starts near the activation's live range.
  for (float& w : net.w1) w = Uniform(state, 0.18f);
  for (float& w : net.w2) w = Uniform(state, 1.0f / std::sqrt(2.0f * kNetHidden));
}

void ClipFloatNetwork(FloatNetwork& net) {
  for (float& w : net.w1) w = std::clamp(w, -kFeatureWeightLimit, kFeatureWeightLimit);
  for (float& w : net.b1) w = std::clamp(w, -kFeatureWeightLimit, kFeatureWeightLimit);
  for (float& w : net.w2) w = std::clamp(w, -kOutputWeightLimit, kOutputWeightLimit);
}

double FloatForward(const FloatNetwork& net, const NetFeatures& features) {
  double y = net.b2;
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? features.us : features.them;
    for (int j = 0; j < kNetHidden; ++j) {
      float a = net.b1[j];
      for (int k = 0; k < features.count; ++k) a += net.w1[size_t{active[k]} * kNetHidden + j];
      y += static_cast<double>(Activation(a)) * net.w2[half * kNetHidden + j];
    }
  }
  return y;
}

QuantizedNetwork QuantizeNetwork(const FloatNetwork& source, int outputScale) {
  FloatNetwork net = source;
  ClipFloatNetwork(net);
  QuantizedNetwork q;
  q.outputScale = outputScale;
  q.w1.resize(net.w1.size());
  q.b1.resize(net.b1.size());
  q.w2.resize(net.w2.size());
  for (size_t i = 0; i < net.w1.size(); ++i) q.w1[i] = static_cast<int16_t>(std::lround(net.w1[i] * kNetQA));
  for (size_t i = 0; i < net.b1.size(); ++i) q.b1[i] = static_cast<int16_t>(std::lround(net.b1[i] * kNetQA));
  for (size_t i = 0; i < net.w2.size(); ++i) q.w2[i] = static_cast<int16_t>(std::lround(net.w2[i] * kNetQB));
  q.b2 = static_cast<int32_t>(std::lround(static_cast<double>(net.b2) * kNetQA * kNetQB));
  return q;
}

int IntegerEvaluate(const QuantizedNetwork& net, const NetFeatures& features) {
  return static_cast<int>(NetworkReferenceOutput(WeightsOf(net), features));
}

std::vector<uint8_t> SerializeNetwork(const QuantizedNetwork& net) { return NetworkImage(WeightsOf(net)); }

bool ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temp = path + ".tmp";
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
            fsync(fileno(file)) == 0;
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

bool WriteNetworkFile(const std::string& path, const QuantizedNetwork& net) {
  return ReplaceFileBytes(path, SerializeNetwork(net));
}

bool ParseNetwork(const std::vector<uint8_t>& bytes, QuantizedNetwork& net, std::string& error) {
  net.w1.resize(size_t{kNetInputs} * kNetHidden);
  net.b1.resize(kNetHidden);
  net.w2.resize(2 * kNetHidden);
  const NetworkFault fault = ParseNetworkImage(
      bytes.data(), bytes.size(), {net.w1.data(), net.b1.data(), net.w2.data(), &net.b2, &net.outputScale});
  if (fault == NetworkFileOk) return true;
  error = kTrainerFaultTexts[fault];
  return false;
}

bool ReadNetworkFile(const std::string& path, QuantizedNetwork& net, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open";
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return ParseNetwork(bytes, net, error);
}
