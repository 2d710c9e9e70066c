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

}  // namespace

NetworkFault ParseNetwork(const uint8_t* bytes, size_t size, Network& network) {
  return ParseNetworkImage(bytes, size,
                           {&network.featureWeights[0][0], network.featureBias, network.outputWeights,
                            &network.outputBias, &network.outputScale});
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
