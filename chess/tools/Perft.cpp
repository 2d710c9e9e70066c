// quenlark-perft DEPTH [FEN]
//
// Counts the positions DEPTH plies below FEN (the start position when none is
// given) with the engine's own generators and MakeMove on copied records, as
// the search makes them. Prints one line per legal root move ("e2e4: 13160")
// and a last line "nodes N time S nps R". A bad FEN or depth exits with status 2.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Clock.h"
#include "Console.h"
#include "Fen.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "Perft.h"
#include "Startup.h"

namespace {

constexpr int kMaxDepth = 20;

int Usage(const char* message) {
  std::fprintf(stderr, "quenlark-perft: %s\nusage: quenlark-perft DEPTH [FEN]   (DEPTH 1 to %d)\n", message,
               kMaxDepth);
  return 2;
}

bool ReadDepth(const char* text, int& depth) {
  if (*text == '\0') return false;
  depth = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9' || depth > kMaxDepth) return false;
    depth = depth * 10 + (*c - '0');
  }
  return depth >= 1 && depth <= kMaxDepth;
}

std::string LongAlgebraic(Move move) {
  std::string text = std::string(gSquareName[move.from]) + gSquareName[move.to];
  if (move.promotion) text += " pnbrq"[move.promotion];
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no depth given");
  int depth = 0;
  if (!ReadDepth(argv[1], depth)) return Usage((std::string("bad depth \"") + argv[1] + "\"").c_str());
  // The FEN may come as one argument or as its six fields unquoted.
  std::string fen = kStandardStartFEN;
  if (argc > 2) {
    fen = argv[2];
    for (int i = 3; i < argc; ++i) fen += std::string(" ") + argv[i];
  }

  InitEngineTables();
  GameBoard root;
  FenError error;
  if (!ReadFEN(fen.c_str(), root, error)) {
    std::fprintf(stderr, "quenlark-perft: bad FEN \"%s\": %s\n", fen.c_str(), error.message.c_str());
    return 2;
  }

  const double start = MicrosecondClock();
  Move list[kMaxMoves];
  const int n = GeneratePseudoLegalMoves(root, list);
  GameBoard child;
  uint64_t nodes = 0;
  for (int i = 0; i < n; ++i) {
    if (!MakeChild(root, list[i], child)) continue;
    const uint64_t count = PerftCount(child, depth - 1);
    nodes += count;
    ConsolePrint(LongAlgebraic(list[i]) + ": " + std::to_string(count));
    ConsoleNewline();
  }
  const double seconds = (MicrosecondClock() - start) / 1e6;
  const unsigned long long rate =
      seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(nodes) / seconds) : nodes;
  char line[128];
  std::snprintf(line, sizeof line, "nodes %llu time %.3f nps %llu", static_cast<unsigned long long>(nodes), seconds,
                rate);
  ConsolePrint(line);
  ConsoleNewline();
  ConsoleFlush();
  return 0;
}
