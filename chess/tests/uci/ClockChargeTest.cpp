// The charge a GUI adds to every move, learnt from the clocks it sends, and
// the plans made with it: a simulated GUI that keeps the clock, charges its
// delay on every move and flags a side whose clock runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ClockCharge.h"
#include "CommandInput.h"
#include "TimePlan.h"

namespace {

struct GameResult {
  bool flagged;
  int flaggedAtMove;
  int32_t shortestSoftAboveOneSecond;  // the least soft limit planned while more than 1 s was left
  bool thoughtNothingWithOverheadsLeft;  // a soft limit of 0 while more than 10 charges were left
  int planningOverheadAtEnd;
};

// One side's game of `moves` moves: the engine plans with what it has learnt,
// searches half as long again as its soft limit (an iteration started before
// it runs on), never past the hard one, and answers 1 ms after; the GUI charges
// `chargeMs` and 0 to 2 ms more on top of the engine's own time.
GameResult PlayOneSide(int64_t baseMs, int64_t incrementMs, int chargeMs, int moves, int optionMs) {
  GameResult result{false, 0, kUnlimitedMs, false, 0};
  int64_t clock = baseMs;
  for (int move = 0; move < moves; ++move) {
    NoteClockGo(White, clock, incrementMs, 0, false);
    GoRequest go;
    go.time[White] = clock;
    go.time[Black] = clock;
    go.increment[White] = incrementMs;
    go.anyLimit = true;
    const SearchPlan plan = PlanSearch(go, White, false, PlanningOverheadMs(optionMs));
    if (clock > 1000) result.shortestSoftAboveOneSecond = std::min(result.shortestSoftAboveOneSecond, plan.softMs);
    if (plan.softMs == 0 && clock > 10 * static_cast<int64_t>(std::max(chargeMs, kChargeFloorMs)))
      result.thoughtNothingWithOverheadsLeft = true;
    const int64_t own = std::min<int64_t>(plan.softMs * 3 / 2, plan.hardMs) + 1;
    NoteClockAnswer(own);
    clock -= own + chargeMs + move % 3;
    if (clock < 0) {
      result.flagged = true;
      result.flaggedAtMove = move + 1;
      break;
    }
    clock += incrementMs;
  }
  result.planningOverheadAtEnd = PlanningOverheadMs(optionMs);
  return result;
}

TEST(ClockCharge, ASimulatedGuisChargeIsLearntAndNoGameIsLostOnTime) {
  const struct {
    int64_t base, increment;
  } controls[] = {{5000, 0}, {1000, 10}, {60000, 0}};
  for (const auto& control : controls) {
    for (int charge : {0, 20, 80}) {
      // A game as long as 40 moves, or as two thirds of what the charges alone leave room for.
      const int64_t net = std::max<int64_t>(charge - control.increment, 1);
      const int moves = static_cast<int>(std::min<int64_t>(40, control.base * 2 / 3 / net));
      ResetClockCharge();
      const GameResult game = PlayOneSide(control.base, control.increment, charge, moves, kDefaultMoveOverheadMs);
      const std::string what = std::to_string(control.base) + "+" + std::to_string(control.increment) +
                               " charged " + std::to_string(charge) + " ms, " + std::to_string(moves) + " moves";
      EXPECT_FALSE(game.flagged) << what << ": flagged at move " << game.flaggedAtMove;
      EXPECT_FALSE(game.thoughtNothingWithOverheadsLeft) << what;
      if (charge == 0) {
        EXPECT_GE(game.shortestSoftAboveOneSecond, 10) << what;
      }
      // Learnt: the most it charged (2 ms of jitter above the charge), never below the floor.
      if (moves >= kChargeSamplesTrusted + 1) {
        EXPECT_EQ(game.planningOverheadAtEnd, std::max(charge + 2, kChargeFloorMs)) << what;
      }
    }
  }
}

TEST(ClockCharge, TheOptionServesTheFirstMovesAndAChosenValueIsTheLeastKept) {
  ResetClockCharge();
  EXPECT_EQ(PlanningOverheadMs(kDefaultMoveOverheadMs), kDefaultMoveOverheadMs);
  EXPECT_EQ(MoveTimeOverheadMs(kDefaultMoveOverheadMs), kChargeFloorMs);
  EXPECT_EQ(MoveTimeOverheadMs(250), 250);
  // A GUI that charges 30 ms: the option rules until enough moves were measured.
  int64_t clock = 60000;
  for (int move = 0; move < 8; ++move) {
    NoteClockGo(Black, clock, 0, 0, false);
    if (move < kChargeSamplesTrusted) {
      EXPECT_EQ(PlanningOverheadMs(kDefaultMoveOverheadMs), kDefaultMoveOverheadMs) << move;
    }
    NoteClockAnswer(500);
    clock -= 530;
  }
  EXPECT_EQ(ClockChargeSamples(), 7);
  EXPECT_EQ(PlanningOverheadMs(kDefaultMoveOverheadMs), 30);
  EXPECT_EQ(MoveTimeOverheadMs(kDefaultMoveOverheadMs), 30);
  // A value the user chose is kept back at least; a larger charge still wins.
  EXPECT_EQ(PlanningOverheadMs(200), 200);
  EXPECT_EQ(PlanningOverheadMs(5), 30);
  // A clock that does not follow on (a new control, another game) measures nothing,
  // nor does the go after a ponder search or after the last move of a control.
  NoteClockGo(Black, clock + 30000, 0, 0, false);
  NoteClockAnswer(100);
  NoteClockGo(Black, clock + 30000 - 100 - 40, 0, 0, true);
  NoteClockAnswer(100);
  NoteClockGo(Black, 10, 0, 0, false);
  EXPECT_EQ(ClockChargeSamples(), 8);  // only the go after the first of these
  ForgetLastClockGo();
  NoteClockGo(Black, 5000, 0, 0, false);
  EXPECT_EQ(ClockChargeSamples(), 8);
  // One odd delay among sixteen moves is not the rule: the second highest is.
  ResetClockCharge();
  clock = 60000;
  for (int move = 0; move <= kChargeSamples; ++move) {
    NoteClockGo(White, clock, 0, 0, false);
    NoteClockAnswer(100);
    clock -= 100 + (move == 5 ? 900 : move == 9 ? 45 : 15);
  }
  EXPECT_EQ(ClockChargeSamples(), kChargeSamples);
  EXPECT_EQ(ClockChargeEstimateMs(), 45);
}

}  // namespace
