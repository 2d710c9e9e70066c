// What the GUI charges a move beyond the engine's own time, learnt from the
// clocks it sends: the pipe and process latency, its own work, a move
// animation. Move by move the clock a side is sent is compared with the one
// expected (the clock of its last go, less the engine's own time from that go
// to its bestmove, plus the increment); the difference is one measurement.
//
// The estimate is a high percentile of the last kChargeSamples measurements
// (the second highest of 16: one odd delay in a game is not the rule),
// never below kChargeFloorMs. Until kChargeSamplesTrusted measurements are in,
// the plan uses the larger of the estimate and Move Overhead; then the
// estimate alone, unless Move Overhead was set to something other than its
// default: a value the user chose stays the least the plan keeps back.
// Measurements are kept across games; a go after a ponder search, a control's
// last move, a new game or a clock that does not follow on (a jump up or a
// loss far past any charge) measure nothing.
#pragma once

#include <cstdint>

constexpr int kChargeSamples = 16;
constexpr int kChargeSamplesTrusted = 4;
constexpr int kChargeFloorMs = 10;
// A clock further than this from the expected one does not follow on from the last go.
constexpr int64_t kChargeMaxMs = 2000;

// A go for `colour` with its clock (`clockMs` < 0: none), increment and moves to go (0: sudden death).
void NoteClockGo(int colour, int64_t clockMs, int64_t incrementMs, int64_t movesToGo, bool ponder);
// The bestmove of that go, `ownMs` after the go arrived.
void NoteClockAnswer(int64_t ownMs);
// A new game: the next go measures nothing (the samples stay).
void ForgetLastClockGo();
// Every sample forgotten too (the tests' fresh start).
void ResetClockCharge();

// The overhead a clock's plan keeps back for each move, from the option's value.
int PlanningOverheadMs(int optionMs);
// What comes off a fixed move time: the estimate once learnt, else the floor,
// and never less than a Move Overhead the user chose.
int MoveTimeOverheadMs(int optionMs);
// The measurements so far (at most kChargeSamples) and the estimate (0 when there is none).
int ClockChargeSamples();
int ClockChargeEstimateMs();
