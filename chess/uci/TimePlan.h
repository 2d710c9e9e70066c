// The time plan: what a "go" asks for turned into the limits of one search,
// and the decisions between its iterations.
//
// Each move gets a soft limit (no new iteration starts past it) and a hard
// limit (the search stops). With `remaining` on the clock, `increment` per
// move, `overhead` the Move Overhead and N the moves to the next time control
// (N = 20 in sudden death):
//
//   reserve = (overhead - increment, at least 0) x N,  (overhead x 60, at
//             at most 3/4 remaining, at least          most 85 % of remaining,
//             overhead x min(N, 2)                     in sudden death without
//                                                      increment)
//   usable  = remaining - reserve                      (at least 1 ms)
//   soft    = usable / N + 3/4 (increment - overhead, at least 0)
//   hard    = min(kHardPerSoft x soft, usable / 4)     (3/4 usable when N = 1;
//                                                      at most remaining / 10
//                                                      without increment in
//                                                      sudden death)
//   soft    = min(soft, hard)
//
// Every input is clamped (clock and increment to kMaxClockMs, N to
// kMaxMovesToGo) before any arithmetic. "movetime T" makes soft = hard =
// T - overhead, kept as it is. The overhead is the one ClockCharge.h gives:
// Move Overhead for the first moves, then what the GUI was seen to charge. Between iterations the soft limit of a clock
// moves with the search: up when the best move has just changed or the score
// fell, down when one move has stood out for several iterations; never above
// the hard limit. Both limits run from the moment the "go" line arrived, for
// a ponder search too: the time spent pondering counts once the "ponderhit"
// comes, but nothing ends a ponder search by the clock before it, and the
// search never runs longer than the hard limit past the ponderhit.
//
// Move Overhead is the margin for what the clock of the GUI sees and the
// search does not: the pipe and process latency, the last quiescence subtrees
// after the deadline (they do not look at the clock), the time from the abort
// to the bestmove line, and a busy machine that keeps the engine from its
// core. Measured with chess/referee/UciTiming.py (4,000 searches a run: move
// times, clocks, last moves before the control, ponderhits), the answer came
// after the hard limit by at most 10 to 12 ms on a machine with a load of 4,
// pinned to one core or not; pinned to one core of a machine with a load of
// 8 by at most 59 ms (99.9 % within 40 ms). The default of 80 ms covers the
// worst seen with a third to spare.
#pragma once

#include <cstdint>

#include "Board.h"
#include "CommandInput.h"

constexpr int kDefaultMoveOverheadMs = 80;
constexpr int kMaxMoveOverheadMs = 5000;
// The moves a sudden-death clock is spread over.
constexpr int kSuddenDeathMoves = 20;
// The moves a sudden-death clock without increment pays the overhead for: a
// game may well last that long, and nothing ever comes back on the clock.
constexpr int kSuddenDeathReserveMoves = 60;
// At most this share of such a clock is kept back: the rest is thought with.
constexpr int64_t kSuddenDeathReservePercent = 85;
// At most this share of a clock that a refill comes to is kept back for the
// overhead the increments do not pay.
constexpr int64_t kRefillReservePercent = 75;
// The inputs' bounds: about 35 years, and moves to go.
constexpr int64_t kMaxClockMs = int64_t{1} << 40;
constexpr int64_t kMaxMovesToGo = 100000;
// The hard limit as a multiple of the soft one (before the clock's own bounds).
constexpr int kHardPerSoft = 5;
// "No limit" for the search's millisecond arguments (about twelve days).
constexpr int32_t kUnlimitedMs = 1 << 30;
// Hard limit when the GUI gave limits but none this side can use.
constexpr int32_t kFallbackHardMs = 1000;
constexpr int kMaxSearchDepth = 64;
// Every search of the fuzzing build stops at this depth.
constexpr int kFuzzSearchDepth = 2;

struct ClockLimits {
  int32_t softMs;
  int32_t hardMs;
};

// The formula above for the clock alone; movesToGo 0 means sudden death.
ClockLimits LimitsFromClock(int64_t remainingMs, int64_t incrementMs, int64_t movesToGo, int overheadMs);

struct SearchPlan {
  int32_t softMs;  // before the adjustments between iterations
  int32_t hardMs;
  int maxDepth;       // 1: the preliminary ordering alone
  uint64_t maxNodes;  // 0 = no node budget
  int mateMoves;      // stop at a mate in this many moves or fewer; 0 = none asked for
  bool timed;         // the soft limit applies (a clock, a move time or the fallback)
  bool fixedTime;     // a move time sets the limits: the soft limit is never adjusted
  bool ponder;        // no limit of time until "ponderhit"; then the plan's
  bool waitForStop;   // bestmove only after "stop": infinite, or no limit at all
  bool useBook;       // a clock or a move time, and OwnBook on
  bool fallback;      // limits given, none usable for this side: kFallbackHardMs
};

SearchPlan PlanSearch(const GoRequest& go, int colourToMove, bool ownBook, int moveOverheadMs);

// What the search has shown so far, for the soft limit between iterations.
struct IterationTrend {
  int32_t softMs;  // the plan's
  int32_t hardMs;
  int iterations;  // seen so far
  Move best;       // of the last iteration
  int score;
  int stable;       // iterations in a row that kept the best move
  int instability;  // best-move changes, halved every iteration, in hundredths
  int drop;         // how far the score fell in the last iteration, at least 0
};

void StartIterationTrend(IterationTrend& trend, int32_t softMs, int32_t hardMs);
// Takes an iteration's result (depth, score of the best line, its first move).
void NoteIteration(IterationTrend& trend, int depth, int score, Move best);
// The soft limit as the search stands now, between a fraction of the plan's
// soft limit and its hard limit.
int32_t CurrentSoftLimit(const IterationTrend& trend);
