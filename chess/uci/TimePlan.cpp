#include "TimePlan.h"

#include <algorithm>

#include "Search.h"

namespace {

int32_t ClampMs(int64_t ms) { return static_cast<int32_t>(std::clamp<int64_t>(ms, 1, kUnlimitedMs)); }

// The adjustments between iterations, in percent of the plan's soft limit.
constexpr int kChangeWeight = 75;     // per hundredth of instability: a fresh change adds 75 %
constexpr int kMaxDropCounted = 120;  // centipawns
constexpr int kDropWeight = 50;       // a fall of 120 cp adds 60 %
constexpr int kStableIterations = 5;  // the same best move this often in a row: it stands out
constexpr int kStablePercent = 60;

}  // namespace

ClockLimits LimitsFromClock(int64_t remainingMs, int64_t incrementMs, int64_t movesToGo, int overheadMs) {
  // Clamped first, so that no product below can overflow.
  const int64_t remaining = std::clamp<int64_t>(remainingMs, 0, kMaxClockMs);
  const int64_t increment = std::clamp<int64_t>(incrementMs, 0, kMaxClockMs);
  const int64_t toGo = std::clamp<int64_t>(movesToGo, 0, kMaxMovesToGo);
  const int64_t overhead = std::clamp<int64_t>(overheadMs, 0, kMaxMoveOverheadMs);
  const bool suddenDeath = toGo == 0;
  const bool refills = !suddenDeath || increment > 0;
  const int64_t moves = suddenDeath ? kSuddenDeathMoves : toGo;
  // Every move still to play before the control pays the overhead once, less
  // what its increment gives back. A clock that an increment or a new control
  // refills keeps at most 3/4 back for the later moves, but always the
  // overhead of this move and of the next one before the control: the
  // increment comes only after the move, and a move that answers late by up
  // to an overhead must not flag. One that never refills keeps the overhead
  // of 60 moves, but never so much that nothing is left to think with.
  const int64_t drain = std::max<int64_t>(overhead - increment, 0);
  // Without any refill the reserve is capped at 85 % of the clock: the time
  // to think then falls with the clock smoothly, and never to nothing while
  // more than a few overheads remain.
  int64_t reserve = refills ? drain * moves
                            : std::min(overhead * kSuddenDeathReserveMoves, remaining * kSuddenDeathReservePercent / 100);
  const int64_t floor = overhead * std::min<int64_t>(moves, 2);
  if (refills) reserve = std::max(std::min(reserve, remaining * kRefillReservePercent / 100), std::min(floor, remaining));
  const int64_t usable = std::max<int64_t>(remaining - reserve, 1);
  // Of the increment only what the overhead leaves comes back to think with.
  const int64_t soft = usable / moves + std::max<int64_t>(increment - overhead, 0) * 3 / 4;
  // The last move before the control may take most of what is left, any
  // other at most a quarter; with nothing ever added, a tenth of the clock.
  int64_t cap = toGo == 1 ? usable * 3 / 4 : usable / 4;
  if (!refills) cap = std::min(cap, remaining / 10);
  const int32_t hard = ClampMs(std::min(soft * kHardPerSoft, cap));
  return ClockLimits{static_cast<int32_t>(std::min<int64_t>(soft, hard)), hard};
}

SearchPlan PlanSearch(const GoRequest& go, int colourToMove, bool ownBook, int moveOverheadMs) {
  SearchPlan plan{kUnlimitedMs, kUnlimitedMs, kMaxSearchDepth, 0, 0, false, false, go.ponder, false, false, false};
  const bool clock = go.time[colourToMove] >= 0;
  const bool moveTime = go.moveTime >= 0;
  if (clock) {
    ClockLimits limits =
        LimitsFromClock(go.time[colourToMove], go.increment[colourToMove], go.movesToGo, moveOverheadMs);
    plan.softMs = limits.softMs;
    plan.hardMs = limits.hardMs;
  }
  if (moveTime) {
    // A fixed move time is used to the full, less the overhead; a clock can only shorten it.
    const int64_t moveTimeMs = std::min<int64_t>(go.moveTime, kMaxClockMs);
    int32_t hard = ClampMs(moveTimeMs - std::clamp(moveOverheadMs, 0, kMaxMoveOverheadMs));
    if (!clock || hard < plan.hardMs) {
      plan.hardMs = hard;
      plan.softMs = hard;
      plan.fixedTime = true;
    }
  }
  plan.timed = clock || moveTime;
  if (go.depth > 0) plan.maxDepth = static_cast<int>(std::min<int64_t>(go.depth, kMaxSearchDepth));
  if (go.nodes > 0) plan.maxNodes = static_cast<uint64_t>(go.nodes);
  if (go.mate > 0) plan.mateMoves = static_cast<int>(std::min<int64_t>(go.mate, kMateScore));
  plan.waitForStop = go.infinite || !go.anyLimit;
  if (plan.waitForStop) {
    plan.softMs = plan.hardMs = kUnlimitedMs;
    plan.timed = false;
  } else if (!plan.timed && go.depth == 0 && go.nodes == 0 && go.mate == 0) {
    plan.fallback = true;
    plan.timed = true;
    plan.hardMs = kFallbackHardMs;
    plan.softMs = kFallbackHardMs * 60 / 100;
  }
  plan.useBook = ownBook && !go.ponder && !plan.waitForStop && (clock || moveTime) && go.depth == 0 &&
                 go.nodes == 0 && go.mate == 0 && go.searchMoves.empty();
#ifdef QUENLARK_FUZZING
  // A fuzzed session must be quick and the same on every run: a small fixed
  // depth, no clock, no wait for "stop" or "ponderhit" and no random book move.
  plan = SearchPlan{kUnlimitedMs, kUnlimitedMs, std::min(plan.maxDepth, kFuzzSearchDepth),
                    plan.maxNodes, plan.mateMoves, false, false, false, false, false, false};
#endif
  return plan;
}

void StartIterationTrend(IterationTrend& trend, int32_t softMs, int32_t hardMs) {
  trend = IterationTrend{softMs, hardMs, 0, kNoMove, 0, 0, 0, 0};
}

void NoteIteration(IterationTrend& trend, int depth, int score, Move best) {
  (void)depth;
  const bool changed = trend.iterations > 0 && !SameMove(best, trend.best);
  const bool mates =
      score > kMateBound || score < -kMateBound || trend.score > kMateBound || trend.score < -kMateBound;
  trend.drop = trend.iterations > 0 && !mates ? std::max(0, trend.score - score) : 0;
  trend.instability = trend.instability / 2 + (changed ? 100 : 0);
  trend.stable = changed || trend.iterations == 0 ? 0 : trend.stable + 1;
  trend.best = best;
  trend.score = score;
  ++trend.iterations;
}

int32_t CurrentSoftLimit(const IterationTrend& trend) {
  int64_t percent = 100 + static_cast<int64_t>(trend.instability) * kChangeWeight / 100;
  percent = percent * (100 + std::min(trend.drop, kMaxDropCounted) * kDropWeight / 100) / 100;
  if (trend.stable >= kStableIterations) percent = percent * kStablePercent / 100;
  const int64_t soft = static_cast<int64_t>(trend.softMs) * percent / 100;
  return static_cast<int32_t>(std::min<int64_t>(soft, trend.hardMs));
}
