#include "ClockCharge.h"

#include <algorithm>

#include "TimePlan.h"

namespace {

struct LastGo {
  bool valid;  // a go that the next one of the same side can follow on from
  bool answered;
  int colour;
  int64_t clockMs;
  int64_t incrementMs;
  int64_t ownMs;
};

LastGo sLast[2] = {};
int sLastColour = -1;  // the side of the go being answered
int64_t sSamples[kChargeSamples];
int sSampleCount = 0;  // taken so far, at most kChargeSamples kept
int sNextSample = 0;

void AddSample(int64_t chargeMs) {
  sSamples[sNextSample] = std::max<int64_t>(chargeMs, 0);
  sNextSample = (sNextSample + 1) % kChargeSamples;
  if (sSampleCount < kChargeSamples) ++sSampleCount;
}

bool UserChoseOverhead(int optionMs) { return optionMs != kDefaultMoveOverheadMs; }

}  // namespace

void NoteClockGo(int colour, int64_t clockMs, int64_t incrementMs, int64_t movesToGo, bool ponder) {
  if (colour < 0 || colour > 1) return;
  LastGo& last = sLast[colour];
  if (clockMs >= 0 && last.valid && last.answered) {
    const int64_t expected = last.clockMs - last.ownMs + last.incrementMs;
    const int64_t charge = expected - clockMs;
    // A clock well above the one expected or far below it does not follow on:
    // a new game or a new control. A little above is a GUI that charges nothing.
    if (charge >= -kChargeMaxMs / 20 && charge <= kChargeMaxMs) AddSample(charge);
  }
  // A ponder search's clock runs from the ponderhit, and a control's last move is followed by a refill.
  last = LastGo{clockMs >= 0 && !ponder && movesToGo != 1, false, colour, clockMs, incrementMs, 0};
  sLastColour = clockMs >= 0 ? colour : -1;
}

void NoteClockAnswer(int64_t ownMs) {
  if (sLastColour < 0) return;
  sLast[sLastColour].ownMs = ownMs;
  sLast[sLastColour].answered = true;
  sLastColour = -1;
}

void ForgetLastClockGo() {
  sLast[0] = sLast[1] = LastGo{};
  sLastColour = -1;
}

void ResetClockCharge() {
  ForgetLastClockGo();
  sSampleCount = 0;
  sNextSample = 0;
}

int ClockChargeSamples() { return sSampleCount; }

int ClockChargeEstimateMs() {
  if (sSampleCount == 0) return 0;
  int64_t sorted[kChargeSamples];
  std::copy(sSamples, sSamples + sSampleCount, sorted);
  std::sort(sorted, sorted + sSampleCount);
  // The second highest of 16, the highest of fewer.
  const int index = sSampleCount - 1 - sSampleCount / kChargeSamples;
  return static_cast<int>(std::clamp<int64_t>(sorted[index], kChargeFloorMs, kMaxMoveOverheadMs));
}

int PlanningOverheadMs(int optionMs) {
  const int option = std::clamp(optionMs, 0, kMaxMoveOverheadMs);
  const int estimate = ClockChargeEstimateMs();
  if (sSampleCount < kChargeSamplesTrusted || UserChoseOverhead(option)) return std::max(option, estimate);
  return estimate;
}

int MoveTimeOverheadMs(int optionMs) {
  const int option = std::clamp(optionMs, 0, kMaxMoveOverheadMs);
  const int learnt = sSampleCount >= kChargeSamplesTrusted ? ClockChargeEstimateMs() : kChargeFloorMs;
  return UserChoseOverhead(option) ? std::max(option, learnt) : learnt;
}
