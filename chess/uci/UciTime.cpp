/*
 * Turns the words of a "go" into limits for the search in two steps. ParseGo only records what was
 * asked, keeping "not given" distinct from zero where that matters. PlanSearch then picks the side
 * to move's clock, combines it with a fixed move time, depth and node budget, and decides whether
 * to wait for "stop", fall back to a default limit or allow the book.
 */
#include "UciTime.h"

#include <algorithm>

#include "UciText.h"

namespace {

// Expects i on the keyword and leaves it on the number, so the caller's loop increment steps past
// both.
bool ReadNumber(const std::vector<std::string_view>& words, size_t& i, int64_t& value, std::string& fault) {
  std::string_view name = words[i];
  if (i + 1 >= words.size() || !ParseInteger(words[i + 1], value)) {
    fault = "go: " + std::string(name) + " needs a number";
    return false;
  }
  ++i;
  return true;
}

// Serves two purposes: it ends a searchmoves list, and in ParseGo it recognises the words that
// take a number, the three that take none having been handled before.
bool IsGoKeyword(std::string_view word) {
  static const char* const kKeywords[] = {"wtime", "btime",    "winc",  "binc",  "movestogo", "movetime",
                                          "depth", "nodes",    "mate",  "infinite", "ponder",  "searchmoves"};
  for (const char* keyword : kKeywords) {
    if (word == keyword) return true;
  }
  return false;
}

int32_t ClampMs(int64_t ms) { return static_cast<int32_t>(std::clamp<int64_t>(ms, 1, kUnlimitedMs)); }

}  // namespace

// On a fault, go may already hold the words read before it, so it should not be used after false.
bool ParseGo(const std::vector<std::string_view>& words, GoRequest& go, std::string& fault) {
  go = GoRequest();
  for (size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    int64_t value = 0;
    if (word == "infinite") {
      go.infinite = true;
    } else if (word == "ponder") {
      go.ponder = true;
    } else if (word == "searchmoves") {
      // The root search takes every legal move; the list is skipped.
      while (i + 1 < words.size() && !IsGoKeyword(words[i + 1])) ++i;
      go.ignoredWords = true;
    } else if (IsGoKeyword(word)) {
      if (!ReadNumber(words, i, value, fault)) return false;
      // Set for mate, movestogo and the increments too. "go mate 3" therefore doesn't wait for
      // "stop" but ends up with the fallback limit in PlanSearch.
      go.anyLimit = true;
      if (word == "wtime") {
        // A negative clock must become 0, because -1 stands for "not given" and would make
        // PlanSearch ignore the clock.
        go.time[1] = std::max<int64_t>(value, 0);
      } else if (word == "btime") {
        go.time[0] = std::max<int64_t>(value, 0);
      } else if (word == "winc") {
        go.increment[1] = std::max<int64_t>(value, 0);
      } else if (word == "binc") {
        go.increment[0] = std::max<int64_t>(value, 0);
      } else if (word == "movestogo") {
        go.movesToGo = std::max<int64_t>(value, 0);
      } else if (word == "movetime") {
        go.moveTime = std::max<int64_t>(value, 0);
      } else if (word == "mate") {
        go.ignoredWords = true;  // no mate search is offered; the rest of the request stands
      } else if (value < 1) {
        // Only depth and nodes get this far. Zero is refused because it marks them as not given.
        fault = "go: " + std::string(word) + " must be at least 1";
        return false;
      } else if (word == "depth") {
        go.depth = value;
      } else {
        go.nodes = value;
      }
    } else {
      fault = "go: unknown word " + std::string(word);
      return false;
    }
  }
  return true;
}

SearchPlan PlanSearch(const GoRequest& go, int colourToMove, bool ownBook) {
  SearchPlan plan{kUnlimitedMs, kUnlimitedMs, kMaxSearchDepth, 0, false, false, false};
  const bool clock = go.time[colourToMove] >= 0;
  const bool moveTime = go.moveTime >= 0;
  if (clock) {
    // With 60000 ms, an increment of 1000 and no movestogo, usable is 59950 and target 59950 / 30
    // + 750 = 2748. That is under the cap of 29975, so the hard limit is 2748 and the soft one
    // 1648. With 30 ms left, usable is 1, target 0, and ClampMs lifts the hard limit to 1.
    int64_t usable = std::max<int64_t>(go.time[colourToMove] - kSafetyMarginMs, 1);
    int64_t movesToGo = go.movesToGo > 0 ? std::min<int64_t>(go.movesToGo, kMovesToGoHorizon) : kMovesToGoHorizon;
    int64_t target = usable / movesToGo + go.increment[colourToMove] * 3 / 4;
    // Never more than half of what is left, unless this is the last move before the time control.
    int64_t cap = movesToGo == 1 ? usable : usable / 2;
    plan.hardMs = ClampMs(std::min(target, cap));
    // Widened first, since 60 times a hard limit near kUnlimitedMs would overflow 32 bits.
    plan.softMs = static_cast<int32_t>(static_cast<int64_t>(plan.hardMs) * 60 / 100);
  }
  if (moveTime) {
    // A fixed move time is used to the full, less the margin.
    int32_t hard = ClampMs(go.moveTime - kSafetyMarginMs);
    // With both a clock and a move time, the shorter hard limit wins.
    if (!clock || hard < plan.hardMs) {
      plan.hardMs = hard;
      plan.softMs = hard;
    }
  }
  if (go.depth > 0) plan.maxDepth = static_cast<int>(std::min<int64_t>(go.depth, kMaxSearchDepth));
  if (go.nodes > 0) plan.maxNodes = static_cast<uint64_t>(go.nodes);
  plan.waitForStop = go.infinite || go.ponder || !go.anyLimit;
  if (plan.waitForStop) {
    // Drops limits worked out above: "go ponder wtime 60000" runs without a time limit. Depth and
    // node budget stay.
    plan.softMs = plan.hardMs = kUnlimitedMs;
  } else if (!clock && !moveTime && go.depth == 0 && go.nodes == 0) {
    // Reached, for example, when White is to move and only btime was given.
    plan.fallback = true;
    plan.hardMs = kFallbackHardMs;
    plan.softMs = kFallbackHardMs * 60 / 100;
  }
  // A depth or node budget asks for a real search, so either one rules out the book.
  plan.useBook = ownBook && !plan.waitForStop && (clock || moveTime) && go.depth == 0 && go.nodes == 0;
#ifdef QUENLARK_FUZZING
  // A fuzzed session must be quick and the same on every run: a small fixed
  // depth, no clock, no wait for "stop" and no random book move.
  plan = SearchPlan{kUnlimitedMs, kUnlimitedMs, std::min(plan.maxDepth, kFuzzSearchDepth), plan.maxNodes, false,
                    false, false};
#endif
  return plan;
}
