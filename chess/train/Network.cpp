/*
 * Builds the trainer's float networks, evaluates them one position at a time, rounds them to
 * integers and moves the result to and from files. A shape comes first: the arrays are sized from
 * it and then filled with seeded weights. On the way out a clipped copy is rounded, serialized and
 * swapped in for the old file; on the way in the whole file is read and then parsed, a refusal
 * turning into one of the trainer's texts. Nothing here keeps state between calls.
 */
#include "Network.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Random.h"

namespace {

// The top 53 bits of the draw times 2^-53 give a unit from 0 to just under 1, then stretched to
// both signs: a unit of 0.75 with limit 0.18 gives 0.09.
float Uniform(uint64_t& state, float limit) {
  double unit = static_cast<double>(SplitMix64(state) >> 11) * (1.0 / 9007199254740992.0);
  return static_cast<float>((unit * 2.0 - 1.0) * limit);
}

float Activation(float x) {
  float c = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
  return c * c;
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
// This checks the number of texts alone. Their order has to be kept by hand, since ParseNetwork
// uses the fault itself as the index.
static_assert(sizeof kTrainerFaultTexts / sizeof kTrainerFaultTexts[0] == NetworkFileWeightRange + 1,
              "a text for every refusal");

}  // namespace

bool MakeNetworkShape(int hidden, int kingBuckets, int outputBuckets, NetworkShape& shape) {
  // The caller's shape is overwritten before the first check, so after a false return it no longer
  // holds what it held.
  shape = FirstNetworkShape();
  if (hidden < 64 || hidden > kMaxNetworkHidden || hidden % 64 != 0) return false;
  if (outputBuckets < 1 || outputBuckets > kMaxOutputBuckets) return false;
  if (!KingBucketLayout(kingBuckets, shape)) return false;
  shape.hidden = hidden;
  shape.outputBuckets = outputBuckets;
  return true;
}

std::string ShapeText(const NetworkShape& shape) {
  return "hidden " + std::to_string(shape.hidden) + ", king buckets " + std::to_string(shape.kingBuckets) +
         (shape.mirrored ? " (mirrored)" : "") + ", output buckets " + std::to_string(shape.outputBuckets);
}

// assign replaces old contents too, so a network that was in use comes back as all zeroes.
void ResizeFloatNetwork(FloatNetwork& net, const NetworkShape& shape) {
  net.shape = shape;
  const size_t hidden = static_cast<size_t>(shape.hidden), outputs = static_cast<size_t>(shape.outputBuckets);
  net.w1.assign(static_cast<size_t>(NetworkInputCount(shape)) * hidden, 0.0f);
  net.b1.assign(hidden, 0.0f);
  net.w2.assign(outputs * 2 * hidden, 0.0f);
  net.b2.assign(outputs, 0.0f);
}

void InitFloatNetwork(FloatNetwork& net, uint64_t seed, const NetworkShape& shape) {
  ResizeFloatNetwork(net, shape);
  uint64_t state = seed;
  // About 30 men are active: their sum starts near the activation's live range.
  for (float& w : net.w1) w = Uniform(state, 0.18f);
  // The limit shrinks as the layer widens, so the output's spread does not grow with it: 512
  // hidden neurons give 1 / sqrt(1024) = 0.03125.
  for (float& w : net.w2) w = Uniform(state, 1.0f / std::sqrt(2.0f * static_cast<float>(shape.hidden)));
}

// b2 is left out: it is stored as an int32 and takes no part in the int16 sums that the limits
// protect.
void ClipFloatNetwork(FloatNetwork& net) {
  for (float& w : net.w1) w = std::clamp(w, -kFeatureWeightLimit, kFeatureWeightLimit);
  for (float& w : net.b1) w = std::clamp(w, -kFeatureWeightLimit, kFeatureWeightLimit);
  for (float& w : net.w2) w = std::clamp(w, -kOutputWeightLimit, kOutputWeightLimit);
}

double FloatForward(const FloatNetwork& net, const NetFeatures& features) {
  const int hidden = net.shape.hidden;
  const size_t bucket = static_cast<size_t>(features.outputBucket);
  double y = net.b2[bucket];
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? features.us : features.them;
    // Two halves lie side by side per bucket: bucket 3, second half, 512 hidden starts at (3 * 2 +
    // 1) * 512 = 3584.
    const float* w2 = net.w2.data() + (bucket * 2 + half) * hidden;
    for (int j = 0; j < hidden; ++j) {
      float a = net.b1[j];
      for (int k = 0; k < features.count; ++k) a += net.w1[size_t{active[k]} * hidden + j];
      y += static_cast<double>(Activation(a)) * w2[j];
    }
  }
  return y;
}

NetworkData QuantizeNetwork(const FloatNetwork& source, int outputScale) {
  FloatNetwork net = source;
  ClipFloatNetwork(net);
  NetworkData q;
  q.shape = net.shape;
  q.outputScale = outputScale;
  q.featureWeights.resize(net.w1.size());
  q.featureBias.resize(net.b1.size());
  q.outputWeights.resize(net.w2.size());
  q.outputBias.resize(net.b2.size());
  // Clipping first is what makes the cast to int16 fit: 3.8 * 255 rounds to 969, and 33 such terms
  // sum to 31977, under 32767.
  auto round16 = [](float x, int scale) { return static_cast<int16_t>(std::lround(x * static_cast<float>(scale))); };
  for (size_t i = 0; i < net.w1.size(); ++i) q.featureWeights[i] = round16(net.w1[i], kNetQA);
  for (size_t i = 0; i < net.b1.size(); ++i) q.featureBias[i] = round16(net.b1[i], kNetQA);
  for (size_t i = 0; i < net.w2.size(); ++i) q.outputWeights[i] = round16(net.w2[i], kNetQB);
  for (size_t i = 0; i < net.b2.size(); ++i) {
    // The bias carries both scales, and the product is formed in double because a float has only
    // 24 significant bits.
    q.outputBias[i] = static_cast<int32_t>(std::lround(static_cast<double>(net.b2[i]) * kNetQA * kNetQB));
  }
  return q;
}

int IntegerEvaluate(const NetworkData& net, const NetFeatures& features) {
  return static_cast<int>(NetworkReferenceOutput(net, features));
}

std::vector<uint8_t> SerializeNetwork(const NetworkData& net) { return NetworkImage(net); }

bool ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temp = path + ".tmp";
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  // The bytes must be on disk before the rename below, or a crash could leave the final name on an
  // incomplete file.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
            fsync(fileno(file)) == 0;
  // fclose stands first so that it runs even after a failed write.
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

bool WriteNetworkFile(const std::string& path, const NetworkData& net) {
  return ReplaceFileBytes(path, SerializeNetwork(net));
}

bool ParseNetwork(const std::vector<uint8_t>& bytes, NetworkData& net, std::string& error) {
  const NetworkFault fault = ParseNetworkImage(bytes.data(), bytes.size(), net);
  if (fault == NetworkFileOk) return true;
  error = kTrainerFaultTexts[fault];
  return false;
}

bool ReadNetworkFile(const std::string& path, NetworkData& net, std::string& error) {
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
