// Clock: a microsecond wall clock for thinking times, and a monotonic clock
// for deadlines that a change of the system time cannot move.
#pragma once

#include <cstdint>

// Microseconds since the epoch, as a double.
double MicrosecondClock();

// Monotonic absolute time in nanoseconds.
using MonotonicTime = uint64_t;
MonotonicTime MonotonicNow();
MonotonicTime MonotonicAddMilliseconds(MonotonicTime t, int64_t milliseconds);
void SleepUntil(MonotonicTime t);

// Tests: a controlled time for both clocks, so that deadlines and limits can be
// checked without waiting. While a source is set, MonotonicNow returns its
// value, MicrosecondClock the same instant in microseconds, and SleepUntil
// returns at once. The source is called on every read (it may advance its own
// time there). nullptr restores the system clocks.
using ClockSource = MonotonicTime (*)();
void SetClockSourceForTest(ClockSource source);
