// quenlark-bench: runs the search the way the game does, on a fixed suite or
// one position, and reports nodes and speed.
//
//   quenlark-bench [DEPTH]              the built-in suite to DEPTH
//   quenlark-bench go FEN depth D       one position to depth D
//   quenlark-bench go FEN movetime MS   one position under a hard limit of MS
//   quenlark-bench eval FEN             the static evaluation
//
// The node count is every entry of Search and QuiescenceSearch, so it is the
// same on every run of one build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Board.h"
#include "Clock.h"
#include "Console.h"
#include "Evaluate.h"
#include "Fen.h"
#include "RootSearch.h"
#include "San.h"
#include "Search.h"
#include "Startup.h"
#include "TranspositionTable.h"

namespace {

constexpr int kDefaultDepth = 12;
constexpr int kUnlimitedMs = 1 << 30;

// Openings, middlegames, tactics and endgames.
const char* const kSuite[] = {
    kStandardStartFEN,
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/1k6/8/8/8/6K1/3R4 w - - 0 1",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
};

void PrintLine(const std::string& text) {
  ConsolePrint(text);
  ConsoleNewline();
  ConsoleFlush();
}

void Usage() {
  PrintLine("usage: quenlark-bench [DEPTH] | go FEN depth D | go FEN movetime MS | eval FEN");
  std::exit(1);
}

bool ParseCount(const char* text, int& value) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > kUnlimitedMs) return false;
  value = static_cast<int>(n);
  return true;
}

// The game's set-up: the history chain in gameBoard, the position last.
const GameBoard& SetUpPosition(const std::string& fen) {
  FenError error;
  int current = SetupHistoryFromFEN(fen.c_str(), gameBoard, kGameHistorySize, error);
  if (current < 0) {
    PrintLine("Invalid FEN: " + (error.message.empty() ? fen : error.message));
    std::exit(1);
  }
  return gameBoard[current];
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

// One search as the game makes it: a clean table, the clock started now.
int SearchPosition(const GameBoard& board, int maxDepth, int softMs, int hardMs, PrincipalVariation& pv) {
  ClearTranspositionTable();
  sProgStartTime = MicrosecondClock();
  return IterativeDeepening(board, maxDepth, softMs, hardMs, hardMs, pv);
}

int RunSuite(int depth) {
  uint64_t total = 0;
  double start = MicrosecondClock();
  int index = 0;
  for (const char* fen : kSuite) {
    const GameBoard& board = SetUpPosition(fen);
    PrincipalVariation pv;
    uint64_t before = gNodeVisits;
    int score = SearchPosition(board, depth, kUnlimitedMs, kUnlimitedMs, pv);
    uint64_t nodes = gNodeVisits - before;
    total += nodes;
    std::string best = pv.count > 0 ? MoveToString(pv.moves[0], board) : std::string("none");
    PrintLine(std::to_string(++index) + " " + best + " score " + std::to_string(score) + " nodes " +
              std::to_string(nodes));
  }
  double seconds = (MicrosecondClock() - start) * 1e-6;
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", seconds);
  uint64_t nps = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(total) / seconds) : 0;
  PrintLine("nodes " + std::to_string(total) + " time " + time + " nps " + std::to_string(nps));
  return 0;
}

int RunGo(const std::string& fen, const char* mode, int value) {
  const GameBoard& board = SetUpPosition(fen);
  PrincipalVariation pv;
  pv.count = 0;
  uint64_t before = gNodeVisits;
  double start = MicrosecondClock();
  int score;
  if (std::strcmp(mode, "depth") == 0) {
    score = SearchPosition(board, value, kUnlimitedMs, kUnlimitedMs, pv);
  } else {
    score = SearchPosition(board, 64, value * 60 / 100, value, pv);
  }
  int64_t ms = static_cast<int64_t>((MicrosecondClock() - start) * 0.001);
  PrintLine("bestmove " + LongAlgebraic(pv.count > 0 ? pv.moves[0] : kNoMove) + " score " + std::to_string(score) +
            " depth " + std::to_string(sLastIterationDepth) + " nodes " + std::to_string(gNodeVisits - before) +
            " time " + std::to_string(ms));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  InitEngineTables();
  InitTranspositionTable();
  SetSearchConsoleOutput(false);
  if (argc == 1) return RunSuite(kDefaultDepth);
  if (argc == 2) {
    int depth;
    if (!ParseCount(argv[1], depth)) Usage();
    return RunSuite(depth);
  }
  if (std::strcmp(argv[1], "eval") == 0) {
    GameBoard board = SetUpPosition(JoinArguments(2, argc, argv));
    PrintLine("eval " + std::to_string(Evaluate(board, -kInfinityScore, kInfinityScore)));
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
