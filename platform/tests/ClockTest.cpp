#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "Clock.h"

namespace {

MonotonicTime sNow = 0;
int sReads = 0;

// Every read moves the controlled time on by 1.5 ms.
MonotonicTime SteppingSource() {
  ++sReads;
  MonotonicTime now = sNow;
  sNow += 1500000;
  return now;
}

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { SetClockSourceForTest(nullptr); }
};

TEST_F(ClockTest, BothClocksReadTheControlledSource) {
  sNow = 7000000000123ULL;
  sReads = 0;
  SetClockSourceForTest(SteppingSource);
  EXPECT_EQ(MonotonicNow(), 7000000000123ULL);
  EXPECT_DOUBLE_EQ(MicrosecondClock(), 7000001500.123);
  EXPECT_EQ(MonotonicNow(), 7000003000123ULL);
  EXPECT_EQ(sReads, 3);
}

TEST_F(ClockTest, SleepingOnTheControlledClockReturnsAtOnce) {
  // Nothing could wake a sleep on a controlled clock: the call returns without
  // reading it and without waiting for the system clock. (A sleep that did
  // wait would keep this test three seconds.)
  SetClockSourceForTest(nullptr);
  const MonotonicTime before = MonotonicNow();
  sReads = 0;
  SetClockSourceForTest(SteppingSource);
  SleepUntil(MonotonicAddMilliseconds(before, 3000));
  EXPECT_EQ(sReads, 0);
  SetClockSourceForTest(nullptr);
  EXPECT_LT(MonotonicNow() - before, 2000000000ULL);
}

TEST_F(ClockTest, WithoutASourceTheSystemClocksRun) {
  SetClockSourceForTest(SteppingSource);
  SetClockSourceForTest(nullptr);
  sReads = 0;
  MonotonicTime first = MonotonicNow();
  MonotonicTime second = MonotonicNow();
  EXPECT_GE(second, first);
  double wall = MicrosecondClock() * 1e-6;
  EXPECT_NEAR(wall, static_cast<double>(std::time(nullptr)), 5.0);
  EXPECT_EQ(sReads, 0);
}

TEST(ClockArithmetic, AddingMillisecondsStopsAtBothEnds) {
  struct AddCase {
    MonotonicTime t;
    int64_t milliseconds;
    MonotonicTime result;
  };
  const AddCase cases[] = {
      {5000000, 3, 8000000},
      {5000000, -5, 0},
      {5000000, -6, 0},
      {5000000, -2, 3000000},
      {UINT64_MAX - 1000000, 1, UINT64_MAX},
      {UINT64_MAX - 999999, 1, UINT64_MAX},
      {UINT64_MAX - 1000000, 0, UINT64_MAX - 1000000},
  };
  for (const AddCase& c : cases) {
    EXPECT_EQ(MonotonicAddMilliseconds(c.t, c.milliseconds), c.result) << c.t << " + " << c.milliseconds;
  }
}

}  // namespace
