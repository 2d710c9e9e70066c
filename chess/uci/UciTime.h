// What a "go" asks for, and the search plan made from it: the clock's time
// turned into the soft and hard limits the skill levels use (the soft limit
// keeps the next iteration from starting, the hard one aborts the search;
// soft = 60 % of hard as in the level table), a depth, a node budget.
//
// Safety margin. The GUI's clock runs from its "go" to our "bestmove"; on
// top of the hard limit come the pipe and process latency, the iteration's
// last quiescence subtrees and the preliminary ordering (neither looks at the
// clock; the input poll checks the deadline every few thousand nodes, inside
// the ordering too) and the time from the abort to the bestmove line. The
// clock of a search starts when its "go" line was read, however busy the
// engine was since. Measured with chess/tools/UciTiming.py (Release build,
// hard limits of 1 to 300 ms and clocks down to 50 ms, openings, middlegames,
// two positions with 218 legal moves, endgames), the answer came after the
// hard limit by: 2,600 searches at 32 MiB: median 0.3 ms, 99 % 4.3 ms,
// 99.9 % 7.4 ms, worst 15 ms (31 ms on a busier machine); 650 searches at
// 1 GiB: worst 4.3 ms. The machine's own isready round trip showed single
// spikes of 34 ms. kSafetyMarginMs = 50 covers the worst seen with room.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kSafetyMarginMs = 50;
// Moves the remaining time is spread over when the GUI gives no movestogo.
constexpr int kMovesToGoHorizon = 30;
// "No limit" for the search's millisecond arguments (about twelve days).
constexpr int32_t kUnlimitedMs = 1 << 30;
// Hard limit when the GUI gave limits but none this side can use.
constexpr int32_t kFallbackHardMs = 1000;
constexpr int kMaxSearchDepth = 64;
// Every search of the fuzzing build stops at this depth.
constexpr int kFuzzSearchDepth = 2;

struct GoRequest {
  int64_t time[2] = {-1, -1};       // by colour (Black 0, White 1): ms on the clock, -1 = not given
  int64_t increment[2] = {0, 0};    // ms added per move
  int64_t movesToGo = 0;            // 0 = not given
  int64_t moveTime = -1;            // -1 = not given
  int64_t depth = 0;                // 0 = not given
  int64_t nodes = 0;                // 0 = not given
  bool infinite = false;
  bool ponder = false;
  bool anyLimit = false;            // some limit word was given
  bool ignoredWords = false;        // searchmoves or mate: accepted but not used
};

// The words after "go". False with `fault` set when a word is unknown or a
// number is missing or malformed; negative clock times count as 0.
bool ParseGo(const std::vector<std::string_view>& words, GoRequest& go, std::string& fault);

struct SearchPlan {
  int32_t softMs;
  int32_t hardMs;
  int maxDepth;          // 1: the preliminary ordering alone
  uint64_t maxNodes;     // 0 = no node budget
  bool waitForStop;      // bestmove only after "stop" (infinite, ponder, no limit at all)
  bool useBook;          // a clock or a move time, and OwnBook on
  bool fallback;         // limits given, none usable for this side: kFallbackHardMs
};

SearchPlan PlanSearch(const GoRequest& go, int colourToMove, bool ownBook);
