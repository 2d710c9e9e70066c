// quenlark-bench: runs the search the way the game does, on a fixed suite or
// one position, and reports nodes and speed.
//
//   quenlark-bench [DEPTH]              the built-in suite to DEPTH
//   quenlark-bench go FEN depth D       one position to depth D
//   quenlark-bench go FEN movetime MS   one position under a hard limit of MS
//   quenlark-bench eval FEN             the static evaluation
//   quenlark-bench --network [FILE] ... any of the above with the network's
//                                       evaluation (the built-in network, or FILE)
//   quenlark-bench --engine ...         searched by quenlark-uci's own search
//                                       (before --network when both are given)
//
// The node count is every entry of Search and QuiescenceSearch, so it is the
// same on every run of one build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Board.h"
#include "BuiltinNetwork.h"
#include "ChessBench.h"
#include "Clock.h"
#include "Console.h"
#include "EngineSearch.h"
#include "Evaluate.h"
#include "Fen.h"
#include "NetworkEvaluate.h"
#include "RootSearch.h"
#include "San.h"
#include "Search.h"
#include "SearchThread.h"
#include "Startup.h"
#include "TranspositionTable.h"

namespace {

void PrintLine(const std::string& text) {
  ConsolePrint(text);
  ConsoleNewline();
  ConsoleFlush();
}

void Usage() {
  PrintLine("usage: quenlark-bench [--engine] [--network [FILE]] [DEPTH] | go FEN depth D | go FEN movetime MS | eval FEN");
  std::exit(1);
}

bool ParseCount(const char* text, int& value) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > kChessBenchUnlimitedMs) return false;
  value = static_cast<int>(n);
  return true;
}

const GameBoard& SetUpPosition(const std::string& fen) {
  FenError error;
  const GameBoard* board = SetUpGamePosition(fen.c_str(), error);
  if (board == nullptr) {
    PrintLine("Invalid FEN: " + (error.message.empty() ? fen : error.message));
    std::exit(1);
  }
  return *board;
}

std::string JoinArguments(int first, int last, char** argv) {
  std::string text;
  for (int i = first; i < last; ++i) {
    if (!text.empty()) text += ' ';
    text += argv[i];
  }
  return text;
}

std::string LongAlgebraic(Move move) {
  if (move.from >= NoSquare) return "0000";
  std::string text = std::string(gSquareName[move.from]) + gSquareName[move.to];
  static const char kPromotionLetters[] = "  nbrq";
  if (move.promotion >= Knight && move.promotion <= Queen) text += kPromotionLetters[move.promotion];
  return text;
}

int RunGo(const std::string& fen, const char* mode, int value) {
  const GameBoard& board = SetUpPosition(fen);
  PrincipalVariation pv;
  pv.count = 0;
  uint64_t before = VisitsOf(gMainSearchThread);
  double start = MicrosecondClock();
  int score;
  if (std::strcmp(mode, "depth") == 0) {
    score = SearchAsTheGameDoes(board, value, kChessBenchUnlimitedMs, kChessBenchUnlimitedMs, pv);
  } else {
    score = SearchAsTheGameDoes(board, 64, value * 60 / 100, value, pv);
  }
  int64_t ms = static_cast<int64_t>((MicrosecondClock() - start) * 0.001);
  PrintLine("bestmove " + LongAlgebraic(pv.count > 0 ? pv.moves[0] : kNoMove) + " score " + std::to_string(score) +
            " depth " + std::to_string(gMainSearchThread.lastIterationDepth) + " nodes " +
            std::to_string(VisitsOf(gMainSearchThread) - before) +
            " time " + std::to_string(ms));
  return 0;
}


// The network's evaluation from here on: the built-in network or the file.
void UseNetworkForBench(const char* file) {
  const NetworkFault fault = file == nullptr ? UseBuiltinNetwork() : UseNetworkFile(file);
  if (fault != NetworkFileOk) {
    PrintLine(std::string("network ") + (file == nullptr ? kBuiltinNetworkName : file) + " refused: " +
              NetworkFaultText(fault));
    std::exit(1);
  }
  gEvaluationMode = EvaluationNetwork;
}

bool IsCommandOrDepth(const char* text) {
  int depth;
  return std::strcmp(text, "go") == 0 || std::strcmp(text, "eval") == 0 || ParseCount(text, depth);
}

}  // namespace

int main(int argc, char** argv) {
  InitEngineTables();
  InitTranspositionTable();
  SetSearchConsoleOutput(false);
  if (argc >= 2 && std::strcmp(argv[1], "--engine") == 0) {
    UseEngineSearch();
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--network") == 0) {
    const bool hasFile = argc >= 3 && !IsCommandOrDepth(argv[2]);
    UseNetworkForBench(hasFile ? argv[2] : nullptr);
    const int used = hasFile ? 2 : 1;
    argv[used] = argv[0];
    argv += used;
    argc -= used;
  }
  if (argc == 1) {
    RunChessBenchSuite(kChessBenchDepth);
    return 0;
  }
  if (argc == 2) {
    int depth;
    if (!ParseCount(argv[1], depth)) Usage();
    RunChessBenchSuite(depth);
    return 0;
  }
  if (std::strcmp(argv[1], "eval") == 0) {
    GameBoard board = SetUpPosition(JoinArguments(2, argc, argv));
    const int score = gEvaluationMode == EvaluationNetwork
                          ? NetworkEvaluate(*gMainSearchThread.accumulators, board, 0)
                          : Evaluate(board, -kInfinityScore, kInfinityScore);
    PrintLine("eval " + std::to_string(score));
    return 0;
  }
  if (std::strcmp(argv[1], "go") == 0 && argc >= 5) {
    const char* mode = argv[argc - 2];
    int value = 0;
    if ((std::strcmp(mode, "depth") != 0 && std::strcmp(mode, "movetime") != 0) || !ParseCount(argv[argc - 1], value)) {
      Usage();
    }
    return RunGo(JoinArguments(2, argc - 2, argv), mode, value);
  }
  Usage();
}
