#include "NetworkFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // One byte more than a good file has, so that trailing bytes show.
  std::vector<uint8_t> image(kNetworkFileBytes + 1);
  const size_t size = std::fread(image.data(), 1, image.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return NetworkFileMissing;
  return UseNetworkBytes(image.data(), size);
}
