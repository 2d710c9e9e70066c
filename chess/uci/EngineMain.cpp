// quenlark-uci: the engine of quenlark behind the Universal Chess Interface,
// for chess GUIs and tournament managers. Reads commands on standard input
// and answers on standard output, one flushed line each.
//
//   quenlark-uci          the protocol
//   quenlark-uci bench [classic|network] [DEPTH]
//                         the bench suite, as quenlark-bench prints it, with the
//                         evaluation named or else the engine's default one
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BuiltinNetwork.h"
#include "ChessBench.h"
#include "CommandLoop.h"
#include "EngineOptions.h"
#include "NetworkEvaluate.h"
#include "Startup.h"

namespace {

// Deeper than any bench run can finish.
constexpr long kMaxBenchDepth = 64;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    EvaluationMode mode = kDefaultUciEvaluation;
    int next = 2;
    if (argc > 2 && std::strcmp(argv[2], "classic") == 0) {
      mode = EvaluationClassic;
      ++next;
    } else if (argc > 2 && std::strcmp(argv[2], "network") == 0) {
      mode = EvaluationNetwork;
      ++next;
    }
    int depth = kChessBenchDepth;
    if (argc == next + 1) {
      char* end = nullptr;
      const long value = std::strtol(argv[next], &end, 10);
      depth = *end == '\0' && value >= 1 && value <= kMaxBenchDepth ? static_cast<int>(value) : 0;
    }
    if (std::strcmp(argv[1], "bench") != 0 || argc > next + 1 || depth == 0) {
      std::fprintf(stderr, "usage: quenlark-uci [bench [classic|network] [DEPTH]]\n");
      return 2;
    }
    InitEngineTables();
    if (mode == EvaluationNetwork) {
      // Node counts of another evaluation would pass for the network's: no bench then.
      const NetworkFault fault = UseBuiltinNetwork();
      if (fault != NetworkFileOk) {
        std::fprintf(stderr, "quenlark-uci: the built-in network is refused: %s\n", NetworkFaultText(fault));
        return 1;
      }
      gEvaluationMode = EvaluationNetwork;
    }
    RunChessBenchSuite(depth);
    return 0;
  }
  UciStartUp();
  return RunUciLoop();
}
