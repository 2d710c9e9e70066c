/*
 * Reads the system's realtime and monotonic clocks and does saturating deadline arithmetic on
 * monotonic times; one replaceable source, when set, stands in for both clocks and makes sleeping
 * a no-op.
 */
#include "Clock.h"

#include <cerrno>
#include <ctime>

namespace {

ClockSource sClockSource = nullptr;

}  // namespace

void SetClockSourceForTest(ClockSource source) { sClockSource = source; }

double MicrosecondClock() {
  if (sClockSource != nullptr) [[unlikely]] {
    return static_cast<double>(sClockSource()) * 1e-3;
  }
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}

MonotonicTime MonotonicNow() {
  if (sClockSource != nullptr) [[unlikely]] {
    return sClockSource();
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<MonotonicTime>(ts.tv_sec) * 1000000000ULL + static_cast<MonotonicTime>(ts.tv_nsec);
}

MonotonicTime MonotonicAddMilliseconds(MonotonicTime t, int64_t milliseconds) {
  if (milliseconds < 0) {
    MonotonicTime back = static_cast<MonotonicTime>(-milliseconds) * 1000000ULL;
    // Stops at 0 because the type is unsigned: 2 ms back from t = 1500000 would otherwise wrap to
    // a time centuries ahead.
    return back > t ? 0 : t - back;
  }
  MonotonicTime ahead = static_cast<MonotonicTime>(milliseconds) * 1000000ULL;
  // An unsigned sum below t has wrapped.
  return t + ahead < t ? UINT64_MAX : t + ahead;
}

void SleepUntil(MonotonicTime t) {
  if (sClockSource != nullptr) return;  // a controlled time does not pass by itself
  timespec ts;
  ts.tv_sec = static_cast<time_t>(t / 1000000000ULL);
  ts.tv_nsec = static_cast<long>(t % 1000000000ULL);
  // The deadline is absolute, so a sleep cut short by a signal resumes with the same ts and grows
  // no longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}
