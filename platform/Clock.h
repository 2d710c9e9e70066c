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
