// quenlark-uci: the engine of quenlark behind the Universal Chess Interface,
// for chess GUIs and tournament managers. Reads commands on standard input
// and answers on standard output, one flushed line each.
//
//   quenlark-uci          the protocol
//   quenlark-uci bench [classic|network] [DEPTH]
//                         the bench suite, as quenlark-bench prints it but for its
//                         last two lines ("time S", "N nodes R nps"), with the
//                         evaluation named or else the engine's default one
//   quenlark-uci options-markdown
//                         the option table of docs/engine.md, made from the options' records
//   quenlark-uci "genfens 10 seed 1 book None" "quit"
//                         each argument obeyed as a command line, in order; without
//                         a quit among them the protocol goes on on standard input
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BuiltinNetwork.h"
#include "ChessBench.h"
#include "CommandLoop.h"
#include "EngineOptions.h"
#include "EngineSearch.h"
#include "NetworkEvaluate.h"
#include "Startup.h"

namespace {

// Deeper than any bench run can finish.
constexpr long kMaxBenchDepth = 64;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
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
    if (argc > next + 1 || depth == 0) {
      std::fprintf(stderr, "usage: quenlark-uci [bench [classic|network] [DEPTH] | COMMAND...]\n");
      return 2;
    }
    InitEngineTables();
    UseEngineSearch();
    if (mode == EvaluationNetwork) {
      // Node counts of another evaluation would pass for the network's: no bench then.
      const NetworkFault fault = UseBuiltinNetwork();
      if (fault != NetworkFileOk) {
        std::fprintf(stderr, "quenlark-uci: the built-in network is refused: %s\n", NetworkFaultText(fault));
        return 1;
      }
      gEvaluationMode = EvaluationNetwork;
    }
    RunChessBenchSuite(depth, ChessBenchForRunners);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "options-markdown") == 0) {
    std::fputs(UciOptionsMarkdown().c_str(), stdout);
    return 0;
  }
  UciStartUp();
  const int status = RunUciArguments(argc - 1, argv + 1);
  if (status >= 0) return status;
  return RunUciLoop();
}
