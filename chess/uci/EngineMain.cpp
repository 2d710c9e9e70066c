// quenlark-uci: the engine of quenlark behind the Universal Chess Interface,
// for chess GUIs and tournament managers. Reads commands on standard input
// and answers on standard output, one flushed line each.
//
//   quenlark-uci          the protocol
//   quenlark-uci bench [DEPTH]   the bench suite, as quenlark-bench prints it
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ChessBench.h"
#include "CommandLoop.h"
#include "Startup.h"

namespace {

// Deeper than any bench run can finish.
constexpr long kMaxBenchDepth = 64;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    int depth = kChessBenchDepth;
    if (argc == 3) {
      char* end = nullptr;
      const long value = std::strtol(argv[2], &end, 10);
      depth = *end == '\0' && value >= 1 && value <= kMaxBenchDepth ? static_cast<int>(value) : 0;
    }
    if (std::strcmp(argv[1], "bench") != 0 || argc > 3 || depth == 0) {
      std::fprintf(stderr, "usage: quenlark-uci [bench [DEPTH]]\n");
      return 2;
    }
    InitEngineTables();
    RunChessBenchSuite(depth);
    return 0;
  }
  UciStartUp();
  return RunUciLoop();
}
