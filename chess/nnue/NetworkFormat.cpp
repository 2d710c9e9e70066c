#include "NetworkFormat.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI16(std::vector<uint8_t>& out, int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(u));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

}  // namespace

const char* NetworkFaultText(NetworkFault fault) {
  switch (fault) {
    case NetworkFileOk:
      return "accepted";
    case NetworkFileMissing:
      return "the file cannot be read";
    case NetworkFileTruncated:
      return "the file is truncated";
    case NetworkFileTrailing:
      return "the file has bytes after its checksum";
    case NetworkFileMagic:
      return "wrong magic word";
    case NetworkFileVersion:
      return "unknown version";
    case NetworkFileSizes:
      return "wrong sizes (inputs, hidden, outputs)";
    case NetworkFileActivation:
      return "unknown activation";
    case NetworkFileScales:
      return "wrong quantization or output scales";
    case NetworkFileChecksum:
      return "the checksum does not match (corrupt file)";
    case NetworkFileNotRegular:
      return "not a regular file";
  }
  return "refused";
}

uint64_t Fnv1a64(const uint8_t* bytes, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

NetworkFault ParseNetworkImage(const uint8_t* bytes, size_t size, const NetworkWeightSlots& into) {
  if (size < kNetworkHeaderBytes) return NetworkFileTruncated;
  if (std::memcmp(bytes, "QNNE", 4) != 0) return NetworkFileMagic;
  if (ReadU32(bytes + 4) != kNetworkVersion) return NetworkFileVersion;
  if (ReadU32(bytes + 8) != kNetworkInputs || ReadU32(bytes + 12) != kNetworkHidden ||
      ReadU32(bytes + 16) != 1) {
    return NetworkFileSizes;
  }
  if (ReadU32(bytes + 20) != kNetworkActivationSCReLU) return NetworkFileActivation;
  const int32_t qa = static_cast<int32_t>(ReadU32(bytes + 24));
  const int32_t qb = static_cast<int32_t>(ReadU32(bytes + 28));
  const int32_t outputScale = static_cast<int32_t>(ReadU32(bytes + 32));
  // The overflow bounds of the integer evaluation hold for these scales only.
  if (qa != kNetworkQA || qb != kNetworkQB || outputScale <= 0) return NetworkFileScales;
  if (size < kNetworkFileBytes) return NetworkFileTruncated;
  if (size > kNetworkFileBytes) return NetworkFileTrailing;
  const size_t checked = kNetworkFileBytes - sizeof(uint64_t);
  if (Fnv1a64(bytes, checked) != ReadU64(bytes + checked)) return NetworkFileChecksum;

  const uint8_t* p = bytes + kNetworkHeaderBytes;
  for (int i = 0; i < kNetworkInputs * kNetworkHidden; ++i, p += 2) into.featureWeights[i] = ReadI16(p);
  for (int j = 0; j < kNetworkHidden; ++j, p += 2) into.featureBias[j] = ReadI16(p);
  for (int j = 0; j < 2 * kNetworkHidden; ++j, p += 2) into.outputWeights[j] = ReadI16(p);
  *into.outputBias = static_cast<int32_t>(ReadU32(p));
  *into.outputScale = outputScale;
  return NetworkFileOk;
}

std::vector<uint8_t> NetworkImage(const NetworkWeights& weights) {
  std::vector<uint8_t> out;
  out.reserve(kNetworkFileBytes);
  out.insert(out.end(), {'Q', 'N', 'N', 'E'});
  PutU32(out, kNetworkVersion);
  PutU32(out, kNetworkInputs);
  PutU32(out, kNetworkHidden);
  PutU32(out, 1);
  PutU32(out, kNetworkActivationSCReLU);
  PutU32(out, static_cast<uint32_t>(kNetworkQA));
  PutU32(out, static_cast<uint32_t>(kNetworkQB));
  PutU32(out, static_cast<uint32_t>(weights.outputScale));
  for (int i = 0; i < kNetworkInputs * kNetworkHidden; ++i) PutI16(out, weights.featureWeights[i]);
  for (int j = 0; j < kNetworkHidden; ++j) PutI16(out, weights.featureBias[j]);
  for (int j = 0; j < 2 * kNetworkHidden; ++j) PutI16(out, weights.outputWeights[j]);
  PutU32(out, static_cast<uint32_t>(weights.outputBias));
  const uint64_t checksum = Fnv1a64(out.data(), out.size());
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
  return out;
}

int64_t NetworkReferenceOutput(const NetworkWeights& weights, const NetFeatures& features) {
  int32_t sums[2] = {0, 0};
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? features.us : features.them;
    for (int j = 0; j < kNetworkHidden; ++j) {
      int16_t acc = weights.featureBias[j];
      for (int k = 0; k < features.count; ++k) {
        acc = static_cast<int16_t>(acc + weights.featureWeights[size_t{active[k]} * kNetworkHidden + j]);
      }
      const int16_t v = static_cast<int16_t>(std::clamp<int>(acc, 0, kNetworkQA));
      // multiply before squaring
      const int16_t product = static_cast<int16_t>(v * weights.outputWeights[half * kNetworkHidden + j]);
      sums[half] += static_cast<int32_t>(product) * v;
    }
  }
  const int64_t total = static_cast<int64_t>(sums[0]) + sums[1];  // units QA * QA * QB
  const int64_t out = total / kNetworkQA + weights.outputBias;    // units QA * QB
  return out * weights.outputScale / (kNetworkQA * kNetworkQB);
}
