/*
 * Searches a fixed list of positions one by one and prints the best move, score and node count of
 * each, then the totals and the speed. Each position is set up in the shared gameBoard and
 * searched by gMainSearchThread from a cleared table, and its nodes are the growth of that
 * thread's visit counter. A result points into gameBoard, so its line has to be made before the
 * next position is set up, as the suite's loop does.
 */
#include "ChessBench.h"

#include <cstdio>

#include "Clock.h"
#include "Console.h"
#include "RootSearch.h"
#include "San.h"
#include "SearchThread.h"
#include "TranspositionTable.h"

// The order gives the numbers in the printed lines. Replacing an entry changes the node totals
// that the header records.
const char* const kChessBenchSuite[kChessBenchPositions] = {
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

// The set-up returns the index of the last position in the chain, or a negative number on failure.
// The pointer is into gameBoard, so the next set-up overwrites what it shows.
const GameBoard* SetUpGamePosition(const char* fen, FenError& error) {
  int current = SetupHistoryFromFEN(fen, gameBoard, kGameHistorySize, error);
  return current < 0 ? nullptr : &gameBoard[current];
}

int SearchAsTheGameDoes(const GameBoard& board, int maxDepth, int softMs, int hardMs,
                        PrincipalVariation& pv) {
  // Entries left by an earlier search would change the node count, which must not depend on what
  // ran before.
  ClearTranspositionTable();
  sProgStartTime = MicrosecondClock();
  return IterativeDeepening(gMainSearchThread, board, maxDepth, softMs, hardMs, hardMs, pv);
}

ChessBenchResult RunChessBenchPosition(int index, int depth) {
  FenError error;
  const GameBoard* board = SetUpGamePosition(kChessBenchSuite[index], error);
  if (board == nullptr) return ChessBenchResult{nullptr, 0, kNoMove, 0};  // no count can match the signature
  PrincipalVariation pv;
  pv.count = 0;
  // The counter runs on from search to search, so only the difference belongs to this position.
  uint64_t before = VisitsOf(gMainSearchThread);
  ChessBenchResult result;
  result.position = board;
  result.score = SearchAsTheGameDoes(*board, depth, kChessBenchUnlimitedMs, kChessBenchUnlimitedMs, pv);
  result.nodes = VisitsOf(gMainSearchThread) - before;
  result.best = pv.count > 0 ? pv.moves[0] : kNoMove;
  return result;
}

std::string ChessBenchLine(int index, const ChessBenchResult& result) {
  // A failed set-up carries kNoMove, so its null position is not dereferenced here.
  std::string best =
      result.best.from != NoSquare ? MoveToString(result.best, *result.position) : std::string("none");
  return std::to_string(index + 1) + " " + best + " score " + std::to_string(result.score) + " nodes " +
         std::to_string(result.nodes);
}

void RunChessBenchSuite(int depth, ChessBenchEnding ending) {
  InitTranspositionTable();
  SetSearchConsoleOutput(false);
  uint64_t total = 0;
  // The time covers set-up, table clearing and printing as well as the searches.
  double start = MicrosecondClock();
  for (int index = 0; index < kChessBenchPositions; ++index) {
    ChessBenchResult result = RunChessBenchPosition(index, depth);
    total += result.nodes;
    ConsolePrint(ChessBenchLine(index, result));
    ConsoleNewline();
    ConsoleFlush();
  }
  double seconds = (MicrosecondClock() - start) * 1e-6;
  char line[96];
  // A clock that shows no time passed gives 0 rather than a division by zero; 3000000 nodes in 2
  // seconds give 1500000.
  uint64_t nps = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(total) / seconds) : 0;
  const unsigned long long nodes = static_cast<unsigned long long>(total);
  if (ending == ChessBenchOneLine) {
    std::snprintf(line, sizeof line, "nodes %llu time %.3f nps %llu", nodes, seconds,
                  static_cast<unsigned long long>(nps));
  } else {
    std::snprintf(line, sizeof line, "time %.3f", seconds);
    ConsolePrint(line);
    ConsoleNewline();
    std::snprintf(line, sizeof line, "%llu nodes %llu nps", nodes, static_cast<unsigned long long>(nps));
  }
  ConsolePrint(line);
  ConsoleNewline();
  ConsoleFlush();
}
