#include "NetworkFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

Network gNetwork;
uint32_t gNetworkGeneration = 0;
bool gNetworkLoaded = false;

namespace {

// The image being checked, so that a refused file never touches gNetwork.
Network sStagedNetwork;

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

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
  }
  return "refused";
}

uint64_t NetworkChecksum(const uint8_t* bytes, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

NetworkFault ParseNetwork(const uint8_t* bytes, size_t size, Network& network) {
  if (size < kNetworkHeaderBytes) return NetworkFileTruncated;
  if (std::memcmp(bytes, "QNNE", 4) != 0) return NetworkFileMagic;
  if (ReadU32(bytes + 4) != 1) return NetworkFileVersion;
  if (ReadU32(bytes + 8) != kNetworkInputs || ReadU32(bytes + 12) != kNetworkHidden ||
      ReadU32(bytes + 16) != 1) {
    return NetworkFileSizes;
  }
  if (ReadU32(bytes + 20) != 1) return NetworkFileActivation;
  const int32_t qa = static_cast<int32_t>(ReadU32(bytes + 24));
  const int32_t qb = static_cast<int32_t>(ReadU32(bytes + 28));
  const int32_t outputScale = static_cast<int32_t>(ReadU32(bytes + 32));
  // The overflow bounds of the integer evaluation hold for these scales only.
  if (qa != kNetworkQA || qb != kNetworkQB || outputScale <= 0) return NetworkFileScales;
  if (size < kNetworkFileBytes) return NetworkFileTruncated;
  if (size > kNetworkFileBytes) return NetworkFileTrailing;
  const size_t checked = kNetworkFileBytes - sizeof(uint64_t);
  if (NetworkChecksum(bytes, checked) != ReadU64(bytes + checked)) return NetworkFileChecksum;

  const uint8_t* p = bytes + kNetworkHeaderBytes;
  for (int i = 0; i < kNetworkInputs; ++i) {
    for (int j = 0; j < kNetworkHidden; ++j, p += 2) network.featureWeights[i][j] = ReadI16(p);
  }
  for (int j = 0; j < kNetworkHidden; ++j, p += 2) network.featureBias[j] = ReadI16(p);
  for (int j = 0; j < 2 * kNetworkHidden; ++j, p += 2) network.outputWeights[j] = ReadI16(p);
  network.outputBias = static_cast<int32_t>(ReadU32(p));
  network.outputScale = outputScale;
  return NetworkFileOk;
}

NetworkFault UseNetworkBytes(const uint8_t* bytes, size_t size) {
  const NetworkFault fault = ParseNetwork(bytes, size, sStagedNetwork);
  if (fault != NetworkFileOk) return fault;
  UseParsedNetwork(sStagedNetwork);
  return NetworkFileOk;
}

void UseParsedNetwork(const Network& network) {
  std::memcpy(&gNetwork, &network, sizeof gNetwork);
  ++gNetworkGeneration;
  gNetworkLoaded = true;
}

NetworkFault UseNetworkFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return NetworkFileMissing;
  // One byte more than a good file has, so that trailing bytes show.
  std::vector<uint8_t> image(kNetworkFileBytes + 1);
  const size_t size = std::fread(image.data(), 1, image.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return NetworkFileMissing;
  return UseNetworkBytes(image.data(), size);
}
