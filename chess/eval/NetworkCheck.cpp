// quenlark-netcheck FILE: refuses, with the reason, a file that is no
// evaluation network, before the build copies it into the engine.
#include <cstdio>

#include "NetworkFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quenlark-netcheck FILE\n");
    return 2;
  }
  static Network network;  // 400 KB: not on the stack
  std::FILE* file = std::fopen(argv[1], "rb");
  NetworkFault fault = NetworkFileMissing;
  if (file != nullptr) {
    static uint8_t bytes[kNetworkFileBytes + 1];
    const size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    fault = ParseNetwork(bytes, size, network);
  }
  if (fault != NetworkFileOk) {
    std::fprintf(stderr, "%s is not a valid evaluation network: %s\n", argv[1], NetworkFaultText(fault));
    return 1;
  }
  return 0;
}
