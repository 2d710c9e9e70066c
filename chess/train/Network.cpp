#include "Network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float Uniform(uint64_t& state, float limit) {
  double unit = static_cast<double>(NextRandom(state) >> 11) * (1.0 / 9007199254740992.0);
  return static_cast<float>((unit * 2.0 - 1.0) * limit);
}

float Activation(float x) {
  float c = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
  return c * c;
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI16(std::vector<uint8_t>& out, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(u));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(uint16_t{p[0]} | uint16_t(p[1] << 8)); }

constexpr size_t kHeaderBytes = 4 + 4 * 5 + 4 * 3;
constexpr size_t kNetworkFileBytes =
    kHeaderBytes + 2 * (size_t{kNetInputs} * kNetHidden + kNetHidden + 2 * kNetHidden) + 4 + 8;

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
  int32_t sums[2] = {0, 0};
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? features.us : features.them;
    for (int j = 0; j < kNetHidden; ++j) {
      int16_t acc = net.b1[j];
      for (int k = 0; k < features.count; ++k) acc = static_cast<int16_t>(acc + net.w1[size_t{active[k]} * kNetHidden + j]);
      int16_t v = static_cast<int16_t>(std::clamp<int>(acc, 0, kNetQA));
      int16_t product = static_cast<int16_t>(v * net.w2[half * kNetHidden + j]);  // multiply before squaring
      sums[half] += static_cast<int32_t>(product) * v;
    }
  }
  int64_t total = static_cast<int64_t>(sums[0]) + sums[1];
  int64_t out = total / kNetQA + net.b2;
  return static_cast<int>(out * net.outputScale / (kNetQA * kNetQB));
}

uint64_t Fnv1a64(const uint8_t* bytes, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::vector<uint8_t> SerializeNetwork(const QuantizedNetwork& net) {
  std::vector<uint8_t> out;
  out.reserve(kNetworkFileBytes);
  PutBytes(out, "QNNE", 4);
  PutU32(out, kNetVersion);
  PutU32(out, kNetInputs);
  PutU32(out, kNetHidden);
  PutU32(out, 1);
  PutU32(out, kNetActivationSCReLU);
  PutU32(out, static_cast<uint32_t>(kNetQA));
  PutU32(out, static_cast<uint32_t>(kNetQB));
  PutU32(out, static_cast<uint32_t>(net.outputScale));
  for (int16_t w : net.w1) PutI16(out, w);
  for (int16_t w : net.b1) PutI16(out, w);
  for (int16_t w : net.w2) PutI16(out, w);
  PutU32(out, static_cast<uint32_t>(net.b2));
  uint64_t checksum = Fnv1a64(out.data(), out.size());
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
  return out;
}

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
  if (bytes.size() < kHeaderBytes) {
    error = "short file";
    return false;
  }
  const uint8_t* p = bytes.data();
  if (std::memcmp(p, "QNNE", 4) != 0) {
    error = "wrong magic";
    return false;
  }
  if (GetU32(p + 4) != kNetVersion) {
    error = "wrong version";
    return false;
  }
  if (GetU32(p + 8) != kNetInputs || GetU32(p + 12) != kNetHidden || GetU32(p + 16) != 1) {
    error = "wrong sizes";
    return false;
  }
  if (GetU32(p + 20) != kNetActivationSCReLU) {
    error = "wrong activation";
    return false;
  }
  if (GetU32(p + 24) != static_cast<uint32_t>(kNetQA) || GetU32(p + 28) != static_cast<uint32_t>(kNetQB) ||
      static_cast<int32_t>(GetU32(p + 32)) <= 0) {
    error = "wrong scales";
    return false;
  }
  if (bytes.size() < kNetworkFileBytes) {
    error = "short file";
    return false;
  }
  if (bytes.size() > kNetworkFileBytes) {
    error = "trailing bytes";
    return false;
  }
  uint64_t stored = 0;
  for (int i = 0; i < 8; ++i) stored |= uint64_t{p[kNetworkFileBytes - 8 + i]} << (8 * i);
  if (stored != Fnv1a64(p, kNetworkFileBytes - 8)) {
    error = "checksum mismatch";
    return false;
  }
  net.outputScale = static_cast<int32_t>(GetU32(p + 32));
  net.w1.resize(size_t{kNetInputs} * kNetHidden);
  net.b1.resize(kNetHidden);
  net.w2.resize(2 * kNetHidden);
  const uint8_t* q = p + kHeaderBytes;
  for (int16_t& w : net.w1) w = GetI16(q), q += 2;
  for (int16_t& w : net.b1) w = GetI16(q), q += 2;
  for (int16_t& w : net.w2) w = GetI16(q), q += 2;
  net.b2 = static_cast<int32_t>(GetU32(q));
  return true;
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
