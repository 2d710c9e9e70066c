// quenlark-netcheck FILE: refuses, with the reason, a file that is no
// evaluation network, before the build copies it into the engine.
#include <cstdio>
#include <vector>

#include "NetworkFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quenlark-netcheck FILE\n");
    return 2;
  }
  Network network;
  std::FILE* file = std::fopen(argv[1], "rb");
  NetworkFault fault = NetworkFileMissing;
  if (file != nullptr) {
    // One byte more than the largest good file, so that trailing bytes show.
    std::vector<uint8_t> bytes(MaxNetworkImageBytes() + 1);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    fault = ParseNetwork(bytes.data(), size, network);
  }
  if (fault != NetworkFileOk) {
    std::fprintf(stderr, "%s is not a valid evaluation network: %s\n", argv[1], NetworkFaultText(fault));
    return 1;
  }
  return 0;
}
