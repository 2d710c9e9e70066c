// The chess bench: a fixed suite of positions, each searched to a fixed depth
// the way the game searches, and the total node count that fingerprints the
// engine. quenlark-bench prints it; the bench signature test checks it.
#pragma once

#include <cstdint>
#include <string>

#include "Board.h"
#include "Fen.h"
#include "Search.h"

// Openings, middlegames, tactics and endgames.
constexpr int kChessBenchPositions = 20;
extern const char* const kChessBenchSuite[kChessBenchPositions];
constexpr int kChessBenchDepth = 12;

// Every entry of Search and QuiescenceSearch over the whole suite at
// kChessBenchDepth. A change that alters the search on purpose updates it in
// the same commit ("bench N" in its message); a refactor or a speed change
// leaves it as it is.
constexpr uint64_t kChessBenchNodes = 41017594;
// The same with the network's evaluation and the network built into the
// program (quenlark-bench --network); it moves with the built-in network too.
constexpr uint64_t kChessBenchNetworkNodes = 41906300;

// The same suite searched by quenlark-uci's own search (UseEngineSearch),
// as "quenlark-uci bench" runs it: with the built-in network and with the
// classic evaluation. Every change of the engine's search moves these.
constexpr uint64_t kEngineBenchNodes = 2105580;
constexpr uint64_t kEngineBenchClassicNodes = 2183667;

// No limit that a bench search could reach.
constexpr int kChessBenchUnlimitedMs = 1 << 30;

// The game's set-up of a FEN: the history chain in gameBoard, the position
// last. nullptr (and `error` set) when the FEN does not read.
const GameBoard* SetUpGamePosition(const char* fen, FenError& error);

// One search as the game makes it: a clean table, the clock started now, then
// the iterative deepening with the root limit equal to the hard limit.
int SearchAsTheGameDoes(const GameBoard& board, int maxDepth, int softMs, int hardMs, PrincipalVariation& pv);

struct ChessBenchResult {
  const GameBoard* position;  // as set up in gameBoard; nullptr when the FEN did not read
  int score;
  Move best;       // kNoMove when the position has no legal move
  uint64_t nodes;  // entries of Search and QuiescenceSearch
};

// Position `index` of the suite searched to `depth` without time limits.
ChessBenchResult RunChessBenchPosition(int index, int depth);

// quenlark-bench's line for position `index`: "3 Nc3 score 25 nodes 123456".
std::string ChessBenchLine(int index, const ChessBenchResult& result);

// How the suite's last lines read.
enum ChessBenchEnding : uint8_t {
  ChessBenchOneLine,    // "nodes N time S nps R" (S in seconds, three decimals)
  ChessBenchForRunners  // "time S", then "N nodes R nps": testing frameworks read the two counts
                        // from the last line with its punctuation blanked, so no decimal fraction
                        // may stand before "nps" there
};

// The whole suite to `depth` from a fresh table of the console's size (start
// the engine's tables first): one ChessBenchLine per position, then the
// ending, each line flushed. quenlark-bench prints the one-line ending,
// "quenlark-uci bench" the one for runners.
void RunChessBenchSuite(int depth, ChessBenchEnding ending = ChessBenchOneLine);
