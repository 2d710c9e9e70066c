#include "NetworkFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The zero network of the first shape gNetwork reads before any is loaded.
alignas(64) int16_t sZeroWeights[kNetworkInputs * kNetworkHidden + kNetworkHidden + 2 * kNetworkHidden];

}  // namespace

// Made before any other file's start-up code runs, so that none reads it unmade.
constinit Network gNetwork{FirstNetworkShape(),
                           0,
                           sZeroWeights,
                           sZeroWeights + kNetworkInputs* kNetworkHidden,
                           sZeroWeights + kNetworkInputs* kNetworkHidden + kNetworkHidden,
                           {},
                           {},
                           0};
uint32_t gNetworkGeneration = 0;
bool gNetworkLoaded = false;

namespace {

// The image being checked, so that a refused file never touches gNetwork.
Network sStagedNetwork;

size_t FeatureLanes(const NetworkShape& shape) {
  return static_cast<size_t>(NetworkInputCount(shape)) * static_cast<size_t>(shape.hidden);
}
size_t StorageLanes(const NetworkShape& shape) {
  const size_t hidden = static_cast<size_t>(shape.hidden);
  return FeatureLanes(shape) + hidden + 2 * hidden * static_cast<size_t>(shape.outputBuckets);
}

// Storage for `shape` (kept when it is already the size) and the three blocks placed in it.
void ShapeNetwork(const NetworkShape& shape, Network& network) {
  const size_t lanes = StorageLanes(shape);
  if (network.storage == nullptr || network.storageLanes != lanes) {
    // Every block is a multiple of 128 bytes, so the total is a multiple of the alignment.
    network.storage.reset(static_cast<int16_t*>(std::aligned_alloc(64, lanes * sizeof(int16_t))));
    network.storageLanes = lanes;
  }
  network.shape = shape;
  network.kingViews = shape.kingBuckets > 1 || shape.mirrored;
  network.featureWeights = network.storage.get();
  network.featureBias = network.featureWeights + FeatureLanes(shape);
  network.outputWeights = network.featureBias + shape.hidden;
}

}  // namespace

NetworkFault ParseNetwork(const uint8_t* bytes, size_t size, Network& network) {
  NetworkData data;
  const NetworkFault fault = ParseNetworkImage(bytes, size, data);
  if (fault != NetworkFileOk) return fault;
  ShapeNetwork(data.shape, network);
  std::copy(data.featureWeights.begin(), data.featureWeights.end(), network.featureWeights);
  std::copy(data.featureBias.begin(), data.featureBias.end(), network.featureBias);
  std::copy(data.outputWeights.begin(), data.outputWeights.end(), network.outputWeights);
  std::fill(std::begin(network.outputBias), std::end(network.outputBias), 0);
  std::copy(data.outputBias.begin(), data.outputBias.end(), network.outputBias);
  network.outputScale = data.outputScale;
  return NetworkFileOk;
}

void CopyNetwork(const Network& from, Network& to) {
  if (&from == &to) return;
  ShapeNetwork(from.shape, to);
  std::memcpy(to.featureWeights, from.featureWeights, FeatureLanes(from.shape) * sizeof(int16_t));
  std::memcpy(to.featureBias, from.featureBias, static_cast<size_t>(from.shape.hidden) * sizeof(int16_t));
  std::memcpy(to.outputWeights, from.outputWeights,
              2 * static_cast<size_t>(from.shape.hidden) * static_cast<size_t>(from.shape.outputBuckets) *
                  sizeof(int16_t));
  std::memcpy(to.outputBias, from.outputBias, sizeof to.outputBias);
  to.outputScale = from.outputScale;
}

NetworkFault UseNetworkBytes(const uint8_t* bytes, size_t size) {
  const NetworkFault fault = ParseNetwork(bytes, size, sStagedNetwork);
  if (fault != NetworkFileOk) return fault;
  UseParsedNetwork(sStagedNetwork);
  return NetworkFileOk;
}

void UseParsedNetwork(const Network& network) {
  CopyNetwork(network, gNetwork);
  ++gNetworkGeneration;
  gNetworkLoaded = true;
}

NetworkFault UseNetworkFile(const std::string& path) {
  // Opened without waiting (a FIFO with no writer would block the open) and
  // read only when it is a regular file (a FIFO or a terminal would block the read).
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return NetworkFileMissing;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return S_ISDIR(info.st_mode) ? NetworkFileMissing : NetworkFileNotRegular;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    return NetworkFileMissing;
  }
  // One byte more than the file has (and than the largest good file), so that trailing bytes show.
  const size_t limit = MaxNetworkImageBytes() + 1;
  const size_t expected = static_cast<size_t>(info.st_size) + 1;
  std::vector<uint8_t> image(std::min(expected, limit));
  const size_t size = std::fread(image.data(), 1, image.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return NetworkFileMissing;
  return UseNetworkBytes(image.data(), size);
}
