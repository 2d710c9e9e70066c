// The engine's searches on a clock driven by the search itself: one
// microsecond for every visit of the main thread, so that a limit is met at
// the same point of the search on any machine. The commands go through the
// engine's own command loop in this process; a second thread writes the
// ponderhit into the input once the search has spent a given time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "CommandInput.h"
#include "CommandLoop.h"
#include "Console.h"
#include "SearchThread.h"

namespace {

constexpr MonotonicTime kClockStart = 7000000000000ULL;  // far from the "unset" start time 0
constexpr uint64_t kVisitsPerMs = 1000;

MonotonicTime SearchClock() { return kClockStart + VisitsOf(gMainSearchThread) * 1000; }

// Milliseconds of the search clock from `from` to `to`.
int64_t MsBetween(MonotonicTime from, MonotonicTime to) { return static_cast<int64_t>((to - from) / 1000000); }

InputLine Line(const std::string& text) {
  const MonotonicTime now = MonotonicNow();
  return InputLine{text, false, now, static_cast<double>(now) * 1e-3};
}

struct Session {
  std::vector<std::string> lines;
  MonotonicTime goArrived = 0;
  MonotonicTime ponderhitArrived = 0;  // 0: none
  MonotonicTime answered = 0;          // the search clock when the bestmove was out
};

// Runs `commands` and then `go`; with `ponderhitAtMs` above 0 a ponderhit is
// written once the search clock has run that long since the go. Should the
// search stand still before then (a ponder search that stopped by itself and
// waits), the ponderhit comes at once, so that the test fails rather than hangs.
Session RunTimed(const std::vector<std::string>& commands, const std::string& go, int64_t ponderhitAtMs = 0) {
  Session session;
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  UciInputUseDescriptor(ends[0]);
  SetClockSourceForTest(SearchClock);
  ConsoleRedirectForTest("");
  for (const std::string& command : commands) HandleUciCommand(Line(command));
  const InputLine goLine = Line(go);
  session.goArrived = goLine.arrived;
  std::atomic<bool> done{false};
  std::thread writer;
  if (ponderhitAtMs > 0) {
    const uint64_t at = VisitsOf(gMainSearchThread) + static_cast<uint64_t>(ponderhitAtMs) * kVisitsPerMs;
    writer = std::thread([&done, at, fd = ends[1]] {
      uint64_t last = 0;
      int still = 0;
      while (!done.load() && still < 300) {
        const uint64_t visits = VisitsOf(gMainSearchThread);
        if (visits >= at) break;
        still = visits == last ? still + 1 : 0;
        last = visits;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const char text[] = "ponderhit\n";
      EXPECT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    });
  }
  HandleUciCommand(goLine);
  session.answered = SearchClock();
  done.store(true);
  if (writer.joinable()) writer.join();
  if (ponderhitAtMs > 0 && PonderhitArrived()) session.ponderhitArrived = PonderhitArrivalTime();
  std::istringstream out(ConsoleTakeOutput());
  for (std::string text; std::getline(out, text);) session.lines.push_back(text);
  ConsoleRestoreStandardStreams();
  SetClockSourceForTest(nullptr);
  UciInputUseDescriptor(0);
  close(ends[0]);
  close(ends[1]);
  return session;
}

int BestMoveLines(const Session& session) {
  int count = 0;
  for (const std::string& line : session.lines) count += line.rfind("bestmove ", 0) == 0 ? 1 : 0;
  return count;
}

const std::vector<std::string> kSetUp = {"setoption name OwnBook value false", "setoption name Threads value 1",
                                         "ucinewgame", "position startpos moves e2e4 e7e5 g1f3 b8c6"};
// 10 s in sudden death with Move Overhead 80: usable 10000 - 60 x 80 = 5200,
// soft 260, hard a tenth of the clock, 1000.
constexpr const char* kPonderGo = "go ponder wtime 10000 btime 10000";
constexpr int64_t kHardMs = 1000;

TEST(UciClock, APonderSearchPastItsLimitsSearchesOnUntilItsPonderhitAndAnswersAtOnce) {
  for (int64_t ponderhitAt : {1500, 3000}) {
    const Session session = RunTimed(kSetUp, kPonderGo, ponderhitAt);
    ASSERT_EQ(BestMoveLines(session), 1) << ponderhitAt;
    ASSERT_NE(session.ponderhitArrived, 0u) << ponderhitAt;
    // The clock never ended it: it was still searching when the ponderhit was written.
    EXPECT_GE(MsBetween(session.goArrived, session.ponderhitArrived), ponderhitAt);
    // The pondering counted as thinking: past both limits, the answer comes at once.
    EXPECT_LE(MsBetween(session.ponderhitArrived, session.answered), 50) << ponderhitAt;
  }
}

TEST(UciClock, APonderhitPastTheSoftLimitEndsTheSearchAtOnce) {
  // 700 ms after the go: past the soft limit (260, at most 60 % above it while
  // the best move is settling at this depth), before the hard one.
  const Session session = RunTimed(kSetUp, kPonderGo, 700);
  ASSERT_EQ(BestMoveLines(session), 1);
  ASSERT_NE(session.ponderhitArrived, 0u);
  EXPECT_LE(MsBetween(session.ponderhitArrived, session.answered), 50);
}

TEST(UciClock, AnEarlyPonderhitSearchesByThePlanCountedFromTheGo) {
  for (int64_t ponderhitAt : {20, 150, 500}) {
    const Session session = RunTimed(kSetUp, kPonderGo, ponderhitAt);
    ASSERT_EQ(BestMoveLines(session), 1) << ponderhitAt;
    ASSERT_NE(session.ponderhitArrived, 0u) << ponderhitAt;
    // Never past the hard limit counted from the go (which comes before the one counted from the ponderhit).
    EXPECT_LE(MsBetween(session.goArrived, session.answered), kHardMs + 20) << ponderhitAt;
    EXPECT_GE(MsBetween(session.goArrived, session.answered), ponderhitAt);
  }
}

// Each iteration's line ("info depth D ... time MS pv MOVE ..."): its time and first move, in order.
struct IterationLine {
  int64_t ms;
  std::string best;
};
std::vector<IterationLine> IterationLines(const Session& session) {
  std::vector<IterationLine> iterations;
  for (const std::string& line : session.lines) {
    const size_t pv = line.find(" pv "), time = line.find(" time ");
    if (line.rfind("info depth ", 0) != 0 || pv == std::string::npos || time == std::string::npos) continue;
    const size_t from = pv + 4;
    iterations.push_back({std::stoll(line.substr(time + 6)), line.substr(from, line.find(' ', from) - from)});
  }
  return iterations;
}

TEST(UciClock, AMoveTimeIsSearchedToTheFullLessTheOverhead) {
  // 1000 - 10 (the learnt charge's floor, nothing learnt): no iteration's
  // stability shortens it, and it never runs past it;
  // in the last position the queen's capture is the best move from depth 1 on, and
  // iterations end past the stable trend's 60 % of it.
  const struct {
    const char* position;
    const char* stableBest;  // the best move of every iteration, or null
  } cases[] = {
      {"position startpos", nullptr},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6", nullptr},
      {"position fen 4k3/pp3ppp/8/8/7q/5N2/PP3PPP/4K3 w - - 0 1", "f3h4"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> commands = kSetUp;
    commands.back() = c.position;
    const Session session = RunTimed(commands, "go movetime 1000");
    ASSERT_EQ(BestMoveLines(session), 1) << c.position;
    EXPECT_GE(MsBetween(session.goArrived, session.answered), 990) << c.position;
    EXPECT_LE(MsBetween(session.goArrived, session.answered), 1010) << c.position;
    if (c.stableBest != nullptr) {
      const std::vector<IterationLine> iterations = IterationLines(session);
      ASSERT_GE(iterations.size(), 8u) << c.position;
      bool endedPastTheTrend = false;
      for (size_t i = 0; i < iterations.size(); ++i) {
        EXPECT_EQ(iterations[i].best, c.stableBest) << c.position;
        // An iteration (not the one the limit cut) ended past 60 % of 990 ms: there the trend would have stopped.
        endedPastTheTrend = endedPastTheTrend || (i + 1 < iterations.size() && iterations[i].ms > 990 * 60 / 100);
      }
      EXPECT_TRUE(endedPastTheTrend) << c.position;
    }
  }
}

}  // namespace
