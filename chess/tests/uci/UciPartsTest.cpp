// The parts of quenlark-uci on their own: texts, the time plan, the words of
// go and setoption, the kept table's size and age rule, the game ring behind
// the position, the line reader and the lines a search serves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "CommandInput.h"
#include "Console.h"
#include "EngineOptions.h"
#include "Fen.h"
#include "GamePosition.h"
#include "OptionReply.h"
#include "PositionReports.h"
#include "ProtocolOutput.h"
#include "Search.h"
#include "SearchThread.h"
#include "TimePlan.h"
#include "TranspositionTable.h"
#include "WdlModel.h"

namespace {

TEST(ProtocolOutput, WritesScoresWithTheMateConversion) {
  const struct {
    int score;
    const char* text;
    int movesToMate;
  } cases[] = {
      {0, "cp 0", 0},         {35, "cp 35", 0},      {-35, "cp -35", 0},    {9936, "cp 9936", 0},
      {-9936, "cp -9936", 0}, {9999, "mate 1", 1},   {9997, "mate 2", 2},   {9998, "mate 1", 1},
      {9937, "mate 32", 32},  {-9998, "mate -1", 0}, {-9996, "mate -2", 0}, {-9937, "mate -31", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScoreText(c.score), c.text) << c.score;
    EXPECT_EQ(MovesToMate(c.score), c.movesToMate) << c.score;
  }
}

TEST(ProtocolOutput, ReadsAndWritesLongAlgebraicMoves) {
  const struct {
    const char* text;
    int from, to, promotion;
  } good[] = {{"e2e4", 12, 28, 0},     {"a1h8", 0, 63, 0},      {"e7e8q", 52, 60, Queen},
              {"b2a1n", 9, 0, Knight}, {"h7h8r", 55, 63, Rook}, {"c7c8b", 50, 58, Bishop}};
  for (const auto& c : good) {
    Move move;
    ASSERT_TRUE(ParseLANShape(c.text, move)) << c.text;
    EXPECT_EQ(move.from, c.from);
    EXPECT_EQ(move.to, c.to);
    EXPECT_EQ(move.promotion, c.promotion);
    EXPECT_EQ(MoveToLAN(move), c.text);
  }
  for (const char* bad :
       {"", "e2", "e2e", "e2e9", "i2e4", "E2E4", "e7e8K", "e7e8k", "e7e8qq", "e2-e4", "0000"}) {
    Move move;
    EXPECT_FALSE(ParseLANShape(bad, move)) << bad;
  }
  // A promotion letter in upper case, as some GUIs write it, is the same move.
  for (const char* upper : {"e7e8Q", "b2a1N", "h7h8R", "c7c8B"}) {
    Move move;
    ASSERT_TRUE(ParseLANShape(upper, move)) << upper;
    std::string lower = upper;
    lower[4] = static_cast<char>(lower[4] - 'A' + 'a');
    EXPECT_EQ(MoveToLAN(move), lower);
  }
  EXPECT_EQ(MoveToLAN(kNoMove), "0000");
}

TEST(ProtocolOutput, WritesSearchLinesInTheFieldOrder) {
  const struct {
    SearchInfo info;
    const char* line;
  } cases[] = {
      {{7, 15, 0, 9997, ScoreBound::Exact, 123456, 250, 12, "d5f6 g7f6 c4f7", false, {}},
       "info depth 7 seldepth 15 score mate 2 nodes 123456 nps 493824 hashfull 12 time 250 pv d5f6 g7f6 "
       "c4f7"},
      // Under a millisecond there is no rate to give.
      {{2, 3, 0, -41, ScoreBound::Exact, 500, 0, 0, "e2e4", false, {}},
       "info depth 2 seldepth 3 score cp -41 nodes 500 hashfull 0 time 0 pv e2e4"},
      {{9, 20, 2, 18, ScoreBound::Exact, 2000, 1, 999, "d2d4", false, {}},
       "info depth 9 seldepth 20 multipv 2 score cp 18 nodes 2000 nps 2000000 hashfull 999 time 1 pv d2d4"},
      {{5, 9, 0, 85, ScoreBound::Lower, 9000, 3, 1, "g1f3", false, {}},
       "info depth 5 seldepth 9 score cp 85 lowerbound nodes 9000 nps 3000000 hashfull 1 time 3 pv g1f3"},
      {{5, 9, 3, -15, ScoreBound::Upper, 9000, 3, 1, "g1f3 g8f6", false, {}},
       "info depth 5 seldepth 9 multipv 3 score cp -15 upperbound nodes 9000 nps 3000000 hashfull 1 time 3 "
       "pv g1f3 "
       "g8f6"},
      // The chances behind the score come right after it, before a bound.
      {{5, 9, 0, 85, ScoreBound::Lower, 9000, 3, 1, "g1f3", true, {520, 300, 180}},
       "info depth 5 seldepth 9 score cp 85 wdl 520 300 180 lowerbound nodes 9000 nps 3000000 hashfull 1 time 3 "
       "pv g1f3"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchInfoLine(c.info), c.line);
  EXPECT_EQ(CurrentMoveLine(12, Move{12, 28, 0, 0}, 3), "info depth 12 currmove e2e4 currmovenumber 3");
  EXPECT_EQ(BestMoveLine(Move{12, 28, 0, 0}, Move{52, 36, 0, 0}), "bestmove e2e4 ponder e7e5");
  EXPECT_EQ(BestMoveLine(Move{52, 60, Queen, 0}, kNoMove), "bestmove e7e8q");
  EXPECT_EQ(BestMoveLine(kNoMove, kNoMove), "bestmove 0000");
}

// The model's chances are a distribution that follows the score: they add up
// to 1000, a better score never lowers the win, the two sides mirror each
// other, the same lead draws more often late in a game, and a proved mate is
// certain.
TEST(WdlModel, ChancesFollowTheScoreAndTheMoveNumber) {
  for (const WdlModel* model : {&gClassicWdl, &gNetworkWdl}) {
    for (int move : {1, 10, 30, 60, 100, 300}) {
      WinDrawLoss previous = WdlFromScore(*model, -2000, move);
      for (int score = -2000; score <= 2000; score += 25) {
        const WinDrawLoss wdl = WdlFromScore(*model, score, move);
        const WinDrawLoss mirrored = WdlFromScore(*model, -score, move);
        EXPECT_EQ(wdl.win + wdl.draw + wdl.loss, 1000) << score << " at move " << move;
        EXPECT_GE(wdl.draw, 0);
        EXPECT_EQ(wdl.win, mirrored.loss) << score << " at move " << move;
        EXPECT_GE(wdl.win, previous.win) << score << " at move " << move;
        EXPECT_LE(wdl.loss, previous.loss) << score << " at move " << move;
        previous = wdl;
      }
      EXPECT_GT(WdlFromScore(*model, 2000, move).win, 990);
    }
    EXPECT_GT(WdlFromScore(*model, 100, 80).draw, WdlFromScore(*model, 100, 20).draw);
    EXPECT_GT(WdlFromScore(*model, 100, 20).win, WdlFromScore(*model, 100, 80).win);
    const struct {
      int score;
      WinDrawLoss wdl;
    } mates[] = {{kMateScore - 1, {1000, 0, 0}}, {kMateBound + 1, {1000, 0, 0}}, {-kMateScore + 2, {0, 0, 1000}}};
    for (const auto& m : mates) {
      const WinDrawLoss wdl = WdlFromScore(*model, m.score, 40);
      EXPECT_EQ(wdl.win, m.wdl.win) << m.score;
      EXPECT_EQ(wdl.draw, m.wdl.draw) << m.score;
      EXPECT_EQ(wdl.loss, m.wdl.loss) << m.score;
    }
  }
  // Each evaluation has its own: the network's leads convert less often late in a game.
  EXPECT_LT(WdlFromScore(gNetworkWdl, 100, 60).win, WdlFromScore(gClassicWdl, 100, 60).win);
}

TEST(CommandInput, SplitsWordsAndNumbers) {
  std::vector<std::string_view> words = SplitWords("  go\twtime  100 \r");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "go");
  EXPECT_EQ(words[2], "100");
  int64_t value = 0;
  EXPECT_TRUE(ParseInteger("-250", value));
  EXPECT_EQ(value, -250);
  EXPECT_TRUE(ParseInteger("9223372036854775807", value));
  EXPECT_FALSE(ParseInteger("9223372036854775808", value));
  for (const char* bad : {"", "-", "12a", "1.5", " 3"}) EXPECT_FALSE(ParseInteger(bad, value)) << bad;
  EXPECT_TRUE(SameWordIgnoringCase("Move Overhead", "move OVERHEAD"));
  EXPECT_FALSE(SameWordIgnoringCase("MultiPV", "MultiPVs"));
}

GoRequest Request(const char* go) {
  std::string text = go;
  GoRequest request;
  std::vector<std::string> faults;
  EXPECT_TRUE(ParseGo(SplitWords(text), request, faults)) << go << ": " << (faults.empty() ? "" : faults[0]);
  return request;
}

TEST(CommandInput, ReadsTheWordsOfGo) {
  GoRequest go = Request("wtime 1000 btime -5 winc 10 binc 20 movestogo 7 ponder");
  EXPECT_EQ(go.time[White], 1000);
  EXPECT_EQ(go.time[Black], 0);
  EXPECT_EQ(go.increment[White], 10);
  EXPECT_EQ(go.increment[Black], 20);
  EXPECT_EQ(go.movesToGo, 7);
  EXPECT_TRUE(go.ponder);
  EXPECT_TRUE(go.anyLimit);

  go = Request("searchmoves e2e4 d2d4 e7e8q mate 3 depth 9 nodes 500 movetime 40 infinite");
  EXPECT_EQ(go.searchMoves, (std::vector<std::string>{"e2e4", "d2d4", "e7e8q"}));
  EXPECT_EQ(go.mate, 3);
  EXPECT_EQ(go.depth, 9);
  EXPECT_EQ(go.nodes, 500);
  EXPECT_EQ(go.moveTime, 40);
  EXPECT_TRUE(go.infinite);
  // Moves that are not legal anywhere still have the shape; the position decides.
  EXPECT_EQ(Request("searchmoves a1a1 h8h1").searchMoves.size(), 2u);
  EXPECT_FALSE(Request("searchmoves").anyLimit);
  EXPECT_FALSE(Request("").anyLimit);
}

// A word that cannot be read is named and left out, and the rest of the line
// still counts; numbers past 64 bits are clamped.
TEST(CommandInput, LeavesOutBadGoWordsAndReadsTheRest) {
  const struct {
    const char* go;
    std::vector<std::string> faults;
    int64_t depth, nodes, mate, whiteTime, movesToGo;
    bool infinite;
  } cases[] = {
      {"wtime", {"go: wtime needs a number"}, 0, 0, 0, -1, 0, false},
      {"wtime x depth 3", {"go: wtime needs a number", "go: unknown word x"}, 3, 0, 0, -1, 0, false},
      {"depth 0 nodes 500", {"go: depth must be at least 1"}, 0, 500, 0, -1, 0, false},
      {"mate -3", {"go: mate must be at least 1"}, 0, 0, 0, -1, 0, false},
      {"mate 0 depth -1 nodes 0", {"go: mate must be at least 1", "go: depth must be at least 1",
                                   "go: nodes must be at least 1"}, 0, 0, 0, -1, 0, false},
      {"wtime 1000 foo", {"go: unknown word foo"}, 0, 0, 0, 1000, 0, false},
      {"depth infinite", {"go: depth needs a number"}, 0, 0, 0, -1, 0, true},
      {"movetime 1.5 mate 2", {"go: movetime needs a number", "go: unknown word 1.5"}, 0, 0, 2, -1, 0, false},
      {"searchmoves e2e4 e2 depth 4", {"go: unknown word e2"}, 4, 0, 0, -1, 0, false},
      {"movestogo 99999999999999999999 wtime 123456789012345678901234567890 nodes +99999999999999999999",
       {}, 0, INT64_MAX, 0, INT64_MAX, INT64_MAX, false},
      {"wtime -99999999999999999999 mate 18446744073709551616", {}, 0, 0, INT64_MAX, 0, 0, false},
  };
  for (const auto& c : cases) {
    std::string text = c.go;
    GoRequest go;
    std::vector<std::string> faults;
    EXPECT_EQ(ParseGo(SplitWords(text), go, faults), c.faults.empty()) << c.go;
    EXPECT_EQ(faults, c.faults) << c.go;
    EXPECT_EQ(go.depth, c.depth) << c.go;
    EXPECT_EQ(go.nodes, c.nodes) << c.go;
    EXPECT_EQ(go.mate, c.mate) << c.go;
    EXPECT_EQ(go.time[White], c.whiteTime) << c.go;
    EXPECT_EQ(go.movesToGo, c.movesToGo) << c.go;
    EXPECT_EQ(go.infinite, c.infinite) << c.go;
    EXPECT_TRUE(go.anyLimit) << c.go;
  }
  // Past 64 bits still needs the shape of a number.
  int64_t value = 0;
  EXPECT_TRUE(ParseClampedInteger("-99999999999999999999", value));
  EXPECT_EQ(value, INT64_MIN);
  for (const char* bad : {"", "+", "99999999999999999999x", "1e30"}) EXPECT_FALSE(ParseClampedInteger(bad, value));
}

// A go whose limits were all left out is searched for the fallback second,
// not until a stop that may never come; "infinite" still waits for one.
TEST(TimePlan, AGoWithEveryLimitLeftOutSearchesTheFallbackSecond) {
  for (const char* go : {"mate 0", "depth 0", "mate -3", "nodes -1", "foo", "wtime x", "ponder depth 0"}) {
    std::string text = go;
    GoRequest request;
    std::vector<std::string> faults;
    EXPECT_FALSE(ParseGo(SplitWords(text), request, faults)) << go;
    const SearchPlan plan = PlanSearch(request, White, false, 50);
    EXPECT_FALSE(plan.waitForStop) << go;
    EXPECT_TRUE(plan.fallback) << go;
    EXPECT_EQ(plan.hardMs, kFallbackHardMs) << go;
  }
  std::string text = "infinite mate 0";
  GoRequest request;
  std::vector<std::string> faults;
  ParseGo(SplitWords(text), request, faults);
  EXPECT_TRUE(PlanSearch(request, White, false, 50).waitForStop);
}

SearchPlan Plan(const char* go, int colour = White, int overhead = 50, bool ownBook = true) {
  return PlanSearch(Request(go), colour, ownBook, overhead);
}

TEST(TimePlan, LimitsFromTheClockFollowTheFormula) {
  const struct {
    const char* go;
    int colour;
    int overhead;
    int32_t soft, hard;
  } cases[] = {
      // Sudden death with increment: what the increment leaves of the overhead kept back for 20 moves
      // (at most 3/4 of the clock, at least this move's and the next one's), usable / 20 + 3/4 of what the
      // increment leaves of the overhead; hard 5 x soft, at most usable / 4.
      {"wtime 10000 btime 9000 winc 100 binc 100", White, 50, 532, 2475},  // usable 9900: the increment pays
      {"wtime 10000 btime 9000 winc 100 binc 100", Black, 50, 482, 2225},  // usable 8900
      {"wtime 10000 btime 9000 winc 20 binc 20", White, 50, 470, 2350},    // usable 9400: 30 x 20 kept back
      {"wtime 1000 btime 1000 winc 10 binc 10", White, 50, 12, 60},        // 3/4 kept back
      // Sudden death without increment: the overhead of 60 moves kept back, at most 85 % of the clock;
      // hard at most a tenth.
      {"wtime 60000 btime 60000", White, 50, 2850, 6000},
      {"wtime 5000 btime 5000", White, 50, 100, 500},
      {"wtime 5000 btime 5000", White, 80, 37, 185},  // usable 15 %: 750
      {"wtime 3000 btime 3000", White, 50, 22, 110},
      // With moves to go: the overhead of each of them, usable / N.
      {"wtime 5000 btime 5000 movestogo 10", White, 50, 450, 1125},
      {"wtime 60000 btime 60000 movestogo 30", White, 80, 1920, 9600},
      {"wtime 60000 btime 60000 movestogo 30", White, 0, 2000, 10000},
      {"wtime 4000 btime 4000 movestogo 40", White, 50, 50, 250},  // half kept back
      // The last move before the control: at most 3/4 of usable, never all of it.
      {"wtime 5000 btime 5000 movestogo 1", White, 50, 3712, 3712},  // only this move's overhead kept
      {"wtime 100 btime 100 movestogo 1", White, 50, 37, 37},
      // A huge increment: the soft limit stays under the hard one, itself a quarter of usable.
      {"wtime 400 btime 400 winc 2000 binc 2000", White, 50, 75, 75},
      {"wtime 1000 btime 1000 winc 1000 binc 1000", White, 50, 225, 225},
      // Flagged or nearly: still a move, at the smallest limits.
      {"wtime 20 btime 20", White, 50, 0, 1},
      {"wtime -50 btime 20", White, 50, 0, 1},
      {"wtime 20 btime 20 winc 10 binc 10", White, 50, 0, 1},
      // Up to 3/4 of the clock kept back, but never less than the overhead of this move and the next.
      {"wtime 120 btime 120 winc 10 binc 10", White, 80, 0, 1},    // all of it kept
      {"wtime 200 btime 200 winc 10 binc 10", White, 80, 2, 10},   // usable 40
      {"wtime 400 btime 400 winc 10 binc 10", White, 80, 5, 25},   // usable 100, a quarter
      {"wtime 200 btime 200 movestogo 3", White, 80, 10, 10},      // usable 40
      // Move Overhead comes off first.
      {"wtime 10000 btime 10000 winc 100 binc 100", White, 0, 575, 2500},
      {"wtime 10000 btime 10000 winc 100 binc 100", White, 1000, 125, 625},
      {"wtime 3000 btime 3000", White, 5000, 22, 110},
      // Clocks past any real one are clamped before the arithmetic, and never overflow it.
      {"wtime 3000000000000000000 btime 1 movestogo 1", White, 50, kUnlimitedMs, kUnlimitedMs},
      {"wtime 9223372036854775807 btime 1", White, 50, kUnlimitedMs, kUnlimitedMs},
      {"wtime 10000 btime 10000 winc 4000000000000000000 binc 1", White, 50, 2475, 2475},
      {"wtime 10000 btime 10000 movestogo 9000000000000000000", White, 0, 0, 1},
      {"wtime 9223372036854775807 btime 1 winc 9223372036854775807 movestogo 9223372036854775807", White, 50,
       kUnlimitedMs, kUnlimitedMs},
      // A move time is used to the full, less the overhead; a clock can only shorten it.
      {"movetime 1000", White, 50, 950, 950},
      {"movetime 1000", White, 200, 800, 800},
      {"movetime 1000", White, 0, 1000, 1000},
      {"movetime 10", White, 50, 1, 1},
      {"movetime 9223372036854775807", White, 50, kUnlimitedMs, kUnlimitedMs},
      {"wtime 6000 btime 6000 movetime 1000", White, 50, 150, 600},
      {"wtime 60000 btime 60000 movetime 500", White, 50, 450, 450},
  };
  for (const auto& c : cases) {
    SearchPlan plan = Plan(c.go, c.colour, c.overhead);
    EXPECT_EQ(plan.softMs, c.soft) << c.go << " overhead " << c.overhead;
    EXPECT_EQ(plan.hardMs, c.hard) << c.go << " overhead " << c.overhead;
    EXPECT_TRUE(plan.timed) << c.go;
    EXPECT_FALSE(plan.waitForStop) << c.go;
    EXPECT_TRUE(plan.useBook) << c.go;
  }
  // Only a move time that sets the limits keeps its soft limit as it is.
  EXPECT_TRUE(Plan("movetime 1000").fixedTime);
  EXPECT_TRUE(Plan("wtime 60000 btime 60000 movetime 500").fixedTime);
  EXPECT_FALSE(Plan("wtime 6000 btime 6000 movetime 1000").fixedTime);
  EXPECT_FALSE(Plan("wtime 60000 btime 60000").fixedTime);
}

TEST(TimePlan, BoundsHoldForEveryClock) {
  const int64_t huge = std::numeric_limits<int64_t>::max();
  for (int64_t remaining : {int64_t{0}, int64_t{1}, int64_t{49}, int64_t{50}, int64_t{51}, int64_t{80},
                            int64_t{300}, int64_t{1000}, int64_t{9999}, int64_t{100000}, int64_t{5400000},
                            int64_t{3000000000000000000}, huge}) {
    for (int64_t increment : {int64_t{0}, int64_t{10}, int64_t{100}, int64_t{2000}, int64_t{30000}, huge}) {
      for (int64_t movesToGo : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{5}, int64_t{40}, int64_t{200}, huge}) {
        for (int overhead : {0, 50, 400}) {
          ClockLimits limits = LimitsFromClock(remaining, increment, movesToGo, overhead);
          const std::string what = std::to_string(remaining) + "+" + std::to_string(increment) + " to go " +
                                   std::to_string(movesToGo) + " overhead " + std::to_string(overhead);
          // No move takes more than 3/4 of the clock, a quarter before the last move of a control,
          // a tenth of a clock that nothing refills.
          const int64_t clock = std::min<int64_t>(remaining, kMaxClockMs);
          const int64_t cap = movesToGo == 1 ? clock * 3 / 4 : increment == 0 && movesToGo == 0 ? clock / 10 : clock / 4;
          EXPECT_LE(limits.hardMs, std::max<int64_t>(cap, 1)) << what;
          EXPECT_GE(limits.hardMs, 1) << what;
          EXPECT_LE(limits.softMs, limits.hardMs) << what;
          EXPECT_GE(limits.softMs, 0) << what;
          // Monotonic in the clock: more time never plans less.
          if (remaining < huge) {
            ClockLimits more = LimitsFromClock(remaining + 1000, increment, movesToGo, overhead);
            EXPECT_GE(more.hardMs, limits.hardMs) << what;
            EXPECT_GE(more.softMs, limits.softMs) << what;
          }
        }
      }
    }
  }
}

TEST(TimePlan, TheOverheadIsKeptBackForEveryMoveStillToPlay) {
  // A GUI that charges the overhead on every move: the plan's own soft limits
  // leave the clock enough to pay it until the control (in sudden death for
  // 60 moves where the overhead of 60 moves is at most 3/4 of the clock, else
  // for 40; where the increment pays it, for good; before a control, when
  // the overhead of its moves is at most 3/4 of the clock).
  const struct {
    int64_t base, increment, movesToGo;
    int moves;  // to play
  } games[] = {{5000, 0, 0, 40},    {60000, 0, 0, 60},  {1000, 100, 0, 300}, {10000, 100, 0, 300},
               {10000, 0, 40, 40},  {10000, 0, 20, 20}, {1000, 0, 5, 5},     {6000, 50, 30, 30}};
  for (const auto& game : games) {
    for (int overhead : {30, 80}) {
      int64_t clock = game.base;
      for (int move = 0; move < game.moves; ++move) {
        const int64_t toGo = game.movesToGo > 0 ? game.movesToGo - move : 0;
        ClockLimits limits = LimitsFromClock(clock, game.increment, toGo, overhead);
        clock -= limits.softMs + overhead;
        ASSERT_GT(clock, 0) << game.base << "+" << game.increment << "/" << game.movesToGo << " overhead "
                            << overhead << " move " << move + 1;
        clock += game.increment;
      }
    }
  }
}

TEST(TimePlan, PlansDepthNodesMateAndWaiting) {
  SearchPlan plan = Plan("depth 7");
  EXPECT_EQ(plan.maxDepth, 7);
  EXPECT_EQ(plan.hardMs, kUnlimitedMs);
  EXPECT_FALSE(plan.timed);
  EXPECT_FALSE(plan.waitForStop);
  EXPECT_FALSE(plan.useBook);
  EXPECT_EQ(Plan("depth 500").maxDepth, kMaxSearchDepth);
  plan = Plan("nodes 5000 wtime 1000 btime 1000");
  EXPECT_EQ(plan.maxNodes, 5000u);
  EXPECT_TRUE(plan.timed);
  EXPECT_FALSE(plan.useBook);
  plan = Plan("mate 3");
  EXPECT_EQ(plan.mateMoves, 3);
  EXPECT_FALSE(plan.timed);
  EXPECT_FALSE(plan.waitForStop);
  EXPECT_FALSE(plan.fallback);
  EXPECT_EQ(Plan("mate 2 movetime 300").hardMs, 250);
  for (const char* wait : {"", "infinite", "infinite depth 3", "ponder", "searchmoves e2e4"}) {
    plan = Plan(wait);
    EXPECT_TRUE(plan.waitForStop) << wait;
    EXPECT_EQ(plan.hardMs, kUnlimitedMs) << wait;
    EXPECT_FALSE(plan.useBook) << wait;
  }
  EXPECT_EQ(Plan("infinite depth 3").maxDepth, 3);
  // A ponder search keeps its clock's limits for the ponderhit, never asks the book and never waits for a
  // stop.
  plan = Plan("ponder wtime 10000 btime 10000 winc 100 binc 100");
  EXPECT_TRUE(plan.ponder);
  EXPECT_FALSE(plan.waitForStop);
  EXPECT_FALSE(plan.useBook);
  EXPECT_EQ(plan.softMs, 532);
  EXPECT_EQ(plan.hardMs, 2475);
  EXPECT_FALSE(Plan("movetime 100", White, 50, false).useBook);
  EXPECT_FALSE(Plan("movetime 100 searchmoves e2e4").useBook);
  // Limits that say nothing about this side's time: a short search, not a wait.
  plan = Plan("btime 1000 binc 10", White);
  EXPECT_TRUE(plan.fallback);
  EXPECT_FALSE(plan.waitForStop);
  EXPECT_EQ(plan.hardMs, kFallbackHardMs);
}

TEST(TimePlan, TheSoftLimitFollowsTheSearch) {
  const Move e4{12, 28, 0, 0}, d4{11, 27, 0, 0}, c4{10, 26, 0, 0};
  IterationTrend trend;
  StartIterationTrend(trend, 1000, 3000);
  EXPECT_EQ(CurrentSoftLimit(trend), 1000);
  const struct {
    int score;
    Move best;
    int32_t soft;
  } steps[] = {
      {20, e4, 1000},   // the first iteration sets the scene
      {20, d4, 1750},   // a new best move: three quarters more
      {20, d4, 1370},   // the doubt fades by half each iteration
      {-60, d4, 1650},  // a fall of 80 cp adds 40 %: 118 % x 140 %
      {-60, d4, 1090},  {-60, d4, 1040},
      {-60, d4, 610},                     // kept five times running, the move stands out: 60 %
      {-60, d4, 600},   {9990, d4, 600},  // mate scores count no fall
      {-9990, d4, 600}, {20, c4, 1750},
      {20, e4, 2120},  // a second change in a row: 100 + (50 + 100) x 3/4 %
  };
  int depth = 2;
  for (const auto& step : steps) {
    NoteIteration(trend, depth, step.score, step.best);
    EXPECT_EQ(CurrentSoftLimit(trend), step.soft) << "depth " << depth;
    ++depth;
  }
  // Never past the hard limit, however unsettled.
  StartIterationTrend(trend, 2500, 3000);
  NoteIteration(trend, 2, 0, e4);
  NoteIteration(trend, 3, -100, d4);
  EXPECT_EQ(CurrentSoftLimit(trend), 3000);
}

// The words after "setoption" and what the engine says to them.
struct SetOptionCase {
  const char* command;
  const char* said;
};

TEST(EngineOptions, SetsValuesInRangeAndRefusesTheRest) {
  ResetUciOptions();
  ASSERT_TRUE(ResizeTranspositionTable(1));
  const SetOptionCase cases[] = {
      {"name Hash value 1", ""},
      {"name Hash value 3", ""},
      {"name Hash value 0",
       "info string Hash must be a number of MiB from 1 to 33554432, not 0; the table stays at 3 MiB\n"},
      {"name Hash value 33554433",
       "info string Hash must be a number of MiB from 1 to 33554432, not 33554433; the table stays at 3 MiB\n"},
      {"name Hash value lots",
       "info string Hash must be a number of MiB from 1 to 33554432, not lots; the table stays at 3 MiB\n"},
      {"name MultiPV value 32", ""},  // the maxima are taken
      {"name MultiPV value 3", ""},
      {"name MultiPV value 33", "info string MultiPV must be a number from 1 to 32, not 33; it stays 3\n"},
      {"name multipv value 0", "info string MultiPV must be a number from 1 to 32, not 0; it stays 3\n"},
      {"name Move Overhead value 5000", ""},
      {"name Move Overhead value 120", ""},
      {"name move overhead value 5001",
       "info string Move Overhead must be a number from 0 to 5000, not 5001; it stays 120\n"},
      {"name Move Overhead value -1",
       "info string Move Overhead must be a number from 0 to 5000, not -1; it stays 120\n"},
      {"name Ponder value TRUE", ""},
      {"name Ponder value maybe", "info string Ponder must be true or false, not maybe; it stays true\n"},
      {"name OwnBook value false", ""},
      {"name OwnBook", "info string setoption OwnBook: the value is missing\n"},
      {"name MultiPV value", "info string setoption MultiPV: the value is missing\n"},
      {"name Colour value red", "info string setoption: no option named Colour\n"},
      {"name", "info string setoption: no option named (none)\n"},
      {"Hash 16", "info string setoption: expected name\n"},
  };
  for (const SetOptionCase& c : cases) EXPECT_EQ(SetOption(c.command), c.said) << c.command;
  EXPECT_EQ(CurrentHashMebibytes(), 3);
  EXPECT_EQ(gUciMultiPV, 3);
  EXPECT_EQ(gUciMoveOverheadMs, 120);
  EXPECT_TRUE(gUciPonder);
  EXPECT_FALSE(gUciOwnBook);
  ResetUciOptions();
  EXPECT_EQ(gUciMultiPV, 1);
  EXPECT_EQ(gUciMoveOverheadMs, kDefaultMoveOverheadMs);
  ASSERT_TRUE(ResizeTranspositionTable(1));
}

TEST(EngineOptions, ClearHashEmptiesTheTable) {
  ASSERT_TRUE(ResizeTranspositionTable(1));
  char* block = reinterpret_cast<char*>(sTT);
  std::memset(block, 0x5A, sTTSizeBytes);
  sTTClock = 77;
  EXPECT_EQ(SetOption("name Clear Hash"), "");
  EXPECT_EQ(sTTClock, 0);
  for (uint64_t i = 0; i < sTTSizeBytes; i += 997) ASSERT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[sTTSizeBytes - 1], 0);
  EXPECT_EQ(SetOption("name clear hash value now"), "");  // a button ignores any value
}

TEST(EngineOptions, TableSizesOfPowersOfTwoMaskTheKeyAndOthersMultiplyIt) {
  EXPECT_EQ(TranspositionTableBytes(32), 33554496u);  // the game's table
  const uint64_t keys[] = {0, 1, 0x12345677, 0xFFFFFFFF, 0x9E3779B97F4A7C15, 0xDEADBEEF00000004, ~0ULL};
  // A power of two indexes as the game always has: the low 32 bits of the key, masked.
  for (int mebibytes : {1, 2, 32, 64}) {
    ASSERT_TRUE(ResizeTranspositionTable(mebibytes));
    const uint64_t entries = static_cast<uint64_t>(mebibytes) << 16;
    EXPECT_EQ(CurrentHashMebibytes(), mebibytes);
    EXPECT_EQ(sTTIndexMask, entries - 4) << mebibytes;
    EXPECT_EQ(sTTBucketCount, entries / 4) << mebibytes;
    for (uint64_t key : keys) {
      EXPECT_EQ(TTBucketIndex(key), static_cast<uint32_t>(key) & static_cast<uint32_t>(entries - 4)) << key;
    }
  }
  // Any other size: the high half of key x buckets, a bucket's first entry.
  const struct {
    int mebibytes;
    uint64_t key, index;
  } cases[] = {
      {3, 0, 0},
      {3, ~0ULL, 196604},                        // the last of 49,152 buckets
      {3, 1ULL << 63, 98304},                    // half way
      {3, 0xFFFFFFFF, 0},                        // the low bits alone stay in the first bucket
      {100, 0x4000000000000000, 1638400},        // bucket 409,600: a quarter of 1,638,400
      {100, 0x9E3779B97F4A7C15, 4050344},        // bucket 1,012,586: 0.618... of them
      {1000, 0xC000000000000000, 49152000},      // bucket 12,288,000: three quarters of 16,384,000
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ResizeTranspositionTable(c.mebibytes));
    EXPECT_EQ(CurrentHashMebibytes(), c.mebibytes);
    EXPECT_EQ(sTTSizeBytes, static_cast<uint64_t>(c.mebibytes) * 1024 * 1024 + 64);
    EXPECT_EQ(sTTIndexMask, 0u);
    EXPECT_EQ(sTTBucketCount, static_cast<uint64_t>(c.mebibytes) << 14);
    EXPECT_EQ(TTBucketIndex(c.key), c.index) << c.mebibytes << " MiB, key " << c.key;
  }
  // Keys spread over every bucket: one in each of the first and last few hundred.
  ASSERT_TRUE(ResizeTranspositionTable(3));
  const uint64_t step = ~0ULL / sTTBucketCount + 1;
  for (uint64_t bucket = 0; bucket < sTTBucketCount; bucket += bucket == 400 ? sTTBucketCount - 800 : 1) {
    EXPECT_EQ(TTBucketIndex(bucket * step + 12345), bucket * 4) << bucket;
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sTT) % 4096, 0u);  // buckets on cache lines
  EXPECT_EQ(sTTClock, 0);
  ASSERT_TRUE(ResizeTranspositionTable(1));
  EXPECT_EQ(sTTSizeBytes, 1024u * 1024 + 64);
}

// One search as the engine makes it, as far as the table's clock goes.
void AgeOneSearch() {
  AgeTableBeforeSearch();
  ++sTTClock;  // PrepareRootMoves
}

// Plants an entry for `key` written in the current search.
void PlantEntry(TTEntry& entry, uint64_t key, uint8_t age) { WriteTTSlot(entry, TTSlot{key, kNoMove, age, 0, 0, 0}); }

TEST(EngineOptions, KeptEntriesNeverLookFreshAgain) {
  ASSERT_TRUE(ResizeTranspositionTable(1));
  // Entries spread over the table, so that every slice of the sweep holds some.
  const uint64_t entries = sTTIndexMask + 4;
  const uint64_t stride = entries / 200 + 1;
  AgeOneSearch();
  for (uint64_t i = 0; i < entries; i += stride) PlantEntry(sTT[i], 1000 + i, sTTClock);
  for (int search = 1; search <= 1000; ++search) {
    AgeOneSearch();
    for (uint64_t i = 0; i < entries; i += stride) {
      const TTSlot slot = ReadTTSlot(sTT[i]);
      // The sweep rewrites both words: the entry still passes its key check.
      ASSERT_EQ(slot.key, 1000 + i) << "entry " << i << " after " << search;
      const int seen = static_cast<uint8_t>(sTTClock - slot.age);
      if (search <= kAgeCeiling) {
        ASSERT_EQ(seen, search) << "entry " << i;  // young entries age exactly
      } else {
        ASSERT_GE(seen, kAgeCeiling) << "entry " << i << " after " << search;
        ASSERT_LE(seen, kAgeCeiling + kAgeSlices) << "entry " << i << " after " << search;
      }
    }
  }
}

TEST(EngineOptions, AnEntryFromLongAgoIsReplacedBeforeFreshOnes) {
  ASSERT_TRUE(ResizeTranspositionTable(1));
  // A deep entry written, then exactly 256 searches in which its bucket is not touched.
  const uint64_t keys[4] = {4, 4 | (1ull << 40), 4 | (2ull << 40), 4 | (3ull << 40)};  // one bucket
  AgeOneSearch();
  SaveInHashTable(keys[0], Move{12, 28, 0, 0}, 50, 20, 0, BoundExact);
  for (int i = 0; i < 256; ++i) AgeOneSearch();
  ASSERT_EQ(TTBucketIndex(keys[0]), TTBucketIndex(keys[3]));
  for (int k = 1; k < 4; ++k) SaveInHashTable(keys[k], Move{11, 27, 0, 0}, 10, k, 0, BoundExact);
  // A fifth position for the full bucket: the old entry goes, not the fresh shallow ones.
  SaveInHashTable(4 | (4ull << 40), Move{10, 26, 0, 0}, 0, 1, 0, BoundExact);
  TTProbe probe;
  EXPECT_FALSE(LookupInHashTable(keys[0], 1, -kInfinityScore, kInfinityScore, 0, probe));
  for (int k = 1; k < 4; ++k)
    EXPECT_TRUE(LookupInHashTable(keys[k], 1, -kInfinityScore, kInfinityScore, 0, probe));
}

TEST(EngineOptions, HashfullCountsTheCurrentSearchsEntries) {
  ASSERT_TRUE(ResizeTranspositionTable(1));
  EXPECT_EQ(HashfullPermille(), 0);
  AgeOneSearch();
  for (int i = 0; i < 250; ++i) PlantEntry(sTT[i], 77 + i, sTTClock);
  PlantEntry(sTT[300], 5, static_cast<uint8_t>(sTTClock - 1));  // from the search before
  EXPECT_EQ(HashfullPermille(), 250);
  AgeOneSearch();
  EXPECT_EQ(HashfullPermille(), 0);
  // The clock comes round to 0, where untouched slots also have age 0: they are still empty.
  ClearTranspositionTable();
  sTTClock = 0;
  EXPECT_EQ(HashfullPermille(), 0);
}

// A shuffle of king moves that comes back to its position every four plies.
constexpr const char* kShuffleFEN = "7k/8/8/8/8/8/P7/1Q2K3 w - - 0 1";
constexpr const char* kShuffle[] = {"e1e2", "h8g8", "e2e1", "g8h8"};

void Play(GameHistory& history, const char* lan) {
  Move move;
  ASSERT_TRUE(FindLegalMove(CurrentPosition(history), lan, move)) << lan;
  PlayIntoHistory(history, move);
}

int SearchScore(const GameBoard& board) {
  gAbortSearch = 0;
  sPollNextTime = MonotonicAddMilliseconds(MonotonicNow(), 1000000);
  ClearTranspositionTable();
  ++sTTClock;
  PrincipalVariation pv;
  return Search(gMainSearchThread, true, board, 2, true, -kInfinityScore, kInfinityScore, 0, pv);
}

TEST(GamePosition, KeepsTheChainTheSearchNeedsInAGameOfAnyLength) {
  static GameHistory history;
  GameBoard start;
  FenError error;
  ASSERT_TRUE(ReadFEN(kShuffleFEN, start, error));
  ResetHistory(history, start);
  const int kPlies = 3200;  // the ring has wrapped many times
  for (int i = 0; i < kPlies; ++i) Play(history, kShuffle[i % 4]);
  const GameBoard& now = CurrentPosition(history);
  EXPECT_EQ(now.halfMoveClock, kPlies);
  EXPECT_EQ(now.hashKey, start.hashKey);

  // The chain reaches back the whole ring less the slot being reused, and the
  // records along it are the game's positions.
  int links = 0;
  for (const GameBoard* at = &now; at->parent != nullptr; at = at->parent) {
    ++links;
    if (links % 4 == 0) {
      EXPECT_EQ(at->parent->hashKey, now.hashKey) << links;
    }
    ASSERT_LE(links, kHistoryRingSize);
  }
  EXPECT_EQ(links, kHistoryRingSize - 1);

  // Fifty-move rule: the clock alone draws a queen up.
  EXPECT_EQ(SearchScore(now), 0);
  EXPECT_GT(SearchScore(start), 500);

  // Repetition: after a pawn move the same position four plies later is a draw.
  Play(history, "a2a3");
  GameBoard fresh = CurrentPosition(history);
  fresh.parent = nullptr;
  for (const char* lan : {"h8g8", "e1e2", "g8h8", "e2e1"}) Play(history, lan);
  EXPECT_EQ(CurrentPosition(history).halfMoveClock, 4);
  EXPECT_EQ(CurrentPosition(history).hashKey, fresh.hashKey);
  EXPECT_EQ(SearchScore(CurrentPosition(history)), 0);
  EXPECT_LT(SearchScore(fresh), -500);
}

TEST(GamePosition, BuildsFromWordsAndKeepsThePositionOnAFault) {
  ResetUciPosition();
  std::string fault;
  std::string line = "startpos moves e2e4 c7c5";
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  const std::string kept = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
  EXPECT_EQ(FENFromBoard(UciCurrentPosition()), kept);
  line = "startpos moves e2e4 c7c5 g1f3 c5c4 f1c4 d8a5 e1g1 a5e1";  // the last move is not legal
  EXPECT_FALSE(SetUciPosition(SplitWords(line), fault));
  EXPECT_EQ(fault,
            "position: illegal move a5e1 in rnb1kbnr/pp1ppppp/8/q7/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 4");
  EXPECT_EQ(FENFromBoard(UciCurrentPosition()), kept);
  std::vector<std::string> lines = DescribePosition(UciCurrentPosition());
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[10], "fen " + kept);
  EXPECT_EQ(lines[12], "checkers");
  EXPECT_EQ(lines[13].rfind("legal ", 0), 0u);
  EXPECT_EQ(lines[14], "check 0");
}

// "d": the board as White sees it, the FEN, the key, the men giving check,
// the legal moves and the check flag.
TEST(GamePosition, DescribesTheBoardItsKeyAndTheCheckers) {
  const struct {
    const char* fen;
    std::vector<std::string> board;
    const char* checkers;
    const char* legal;
  } cases[] = {
      // A double check by a knight and a rook.
      {"4k3/8/8/8/8/5n2/8/R3K2r w Q - 0 1",
       {"   a b c d e f g h", "8  . . . . k . . .  8", "7  . . . . . . . .  7", "6  . . . . . . . .  6",
        "5  . . . . . . . .  5", "4  . . . . . . . .  4", "3  . . . . . n . .  3", "2  . . . . . . . .  2",
        "1  R . . . K . . r  1", "   a b c d e f g h"},
       "checkers h1 f3", "legal e1e2 e1f2"},
      // A double check by a queen and a pawn; men of both colours on the board.
      {"rnb1kbnr/pppp1ppp/8/8/8/3P1p2/PPP1KqPP/RNBQ1BNR w kq - 0 1",
       {"   a b c d e f g h", "8  r n b . k b n r  8", "7  p p p p . p p p  7", "6  . . . . . . . .  6",
        "5  . . . . . . . .  5", "4  . . . . . . . .  4", "3  . . . P . p . .  3", "2  P P P . K q P P  2",
        "1  R N B Q . B N R  1", "   a b c d e f g h"},
       "checkers f2 f3", "legal e2f2"},
      {"8/8/8/8/8/2k5/8/K7 b - - 0 1",
       {"   a b c d e f g h", "8  . . . . . . . .  8", "7  . . . . . . . .  7", "6  . . . . . . . .  6",
        "5  . . . . . . . .  5", "4  . . . . . . . .  4", "3  . . k . . . . .  3", "2  . . . . . . . .  2",
        "1  K . . . . . . .  1", "   a b c d e f g h"},
       "checkers", nullptr},
  };
  for (const auto& c : cases) {
    std::string fault;
    std::string line = std::string("fen ") + c.fen;
    ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
    const std::vector<std::string> lines = DescribePosition(UciCurrentPosition());
    ASSERT_EQ(lines.size(), 15u) << c.fen;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), c.board) << c.fen;
    EXPECT_EQ(lines[10], std::string("fen ") + c.fen);
    char key[32];
    std::snprintf(key, sizeof key, "key %016llx", static_cast<unsigned long long>(UciCurrentPosition().hashKey));
    EXPECT_EQ(lines[11], key);
    EXPECT_EQ(lines[11].size(), 20u);
    EXPECT_EQ(lines[12], c.checkers) << c.fen;
    if (c.legal != nullptr) {
      EXPECT_EQ(lines[13], c.legal) << c.fen;
    }
    EXPECT_EQ(lines[14], std::string("check ") + (std::string(c.checkers) == "checkers" ? "0" : "1")) << c.fen;
  }
  ResetUciPosition();
}

// "eval": the term table's exact lines, White's column then Black's, each
// side's own figures, and the totals from White's view and the mover's.
TEST(PositionReports, EvaluationReportLinesAreFixed) {
  std::string fault;
  std::string line = "fen 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  const std::vector<std::string> expected = {
      "term                  White   Black",
      "pawns                   100       0",
      "pieces                    0       0",
      "piece-square              0       0",
      "bishop pair               0       0",
      "castling                -20     -20",
      "pawn structure            6       0",
      "pawn support              0       0",
      "blocked centre            0       0",
      "rooks                     0       0",
      "early queen               0       0",
      "king shelter             10     -15",
      "king square endgame       4       4",
      "positional                0     -31",
      "positional difference 31",
      "eval white 131",
      "eval side to move -131",
  };
  EXPECT_EQ(EvaluationReport(UciCurrentPosition()), expected);
  line = "fen 8/8/4k3/8/8/8/8/R3K3 b - - 0 1";
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  const std::vector<std::string> report = EvaluationReport(UciCurrentPosition());
  ASSERT_EQ(report.size(), 8u);
  EXPECT_EQ(report[5], "mop-up of the bare king -24");
  EXPECT_EQ(report[6], "eval white 476");
  EXPECT_EQ(report[7], "eval side to move -476");
  ResetUciPosition();
}

// A position keys alike however it was given: by moves from the start or by
// its FEN, and a set-up position comes back as a repetition.
TEST(GamePosition, KeysAPositionAlikeGivenByFenOrByMoves) {
  std::string fault;
  std::string line = "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1";
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  const uint64_t byMoves = UciCurrentPosition().hashKey;
  line = "fen r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4";
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  EXPECT_EQ(UciCurrentPosition().hashKey, byMoves);

  const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  line = "fen " + afterE4 + " moves g8f6 g1f3 f6g8 f3g1";
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  const GameBoard& now = UciCurrentPosition();
  EXPECT_EQ(EarlierOccurrences(now, 3), 1);
  EXPECT_EQ(SearchScore(now), 0);
  const uint64_t repeated = now.hashKey;
  line = "fen " + afterE4;
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  EXPECT_EQ(DescribePosition(UciCurrentPosition())[10], "fen " + afterE4);
  EXPECT_EQ(UciCurrentPosition().hashKey, repeated);
  ResetUciPosition();
}

// The reader on a file: every line, a carriage return dropped, an overlong
// line reported, a last line without its line break, then the end.
TEST(CommandInput, ReadsLinesFromItsOwnBuffer) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string text = "uci\n  isready  \r\n\nposition startpos\n";
  text += std::string(kMaxInputLineBytes + 10, 'x') + "\n";
  text += "last";
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  std::rewind(file);
  UciInputUseDescriptor(fileno(file));
  const struct {
    const char* text;
    bool tooLong;
  } expected[] = {{"uci", false}, {"  isready  ", false}, {"", false}, {"position startpos", false},
                  {"", true},     {"last", false}};
  for (const auto& e : expected) {
    InputLine line;
    ASSERT_TRUE(UciInputNextLine(line));
    EXPECT_EQ(line.text, e.text);
    EXPECT_EQ(line.tooLong, e.tooLong);
  }
  InputLine line;
  EXPECT_FALSE(UciInputNextLine(line));
  EXPECT_TRUE(UciInputEnded());
  std::fclose(file);
  UciInputUseDescriptor(0);
}

// During a search: isready answered wherever it stands, stop and ponderhit
// only before the next go, a go as a stop of the running search (kept for
// later), quit anywhere (the queue then dropped), the end of the input as a
// quit; every other line kept in order.
TEST(CommandInput, ServesIsreadyStopPonderhitAndQuitAsTheyStandInTheQueue) {
  const struct {
    const char* queued;
    bool pondering;
    bool closeInput;
    bool stop, ponderhit, quit;
    const char* replies;
    std::vector<std::string> kept;
  } cases[] = {
      {"position startpos\nisready\nstop\nponderhit\n", false, false, true, false, false, "readyok\n",
       {"position startpos", "ponderhit"}},
      {"stop\nposition startpos moves e2e4\ngo infinite\nstop\nisready\n", false, false, true, false, false,
       "readyok\n", {"position startpos moves e2e4", "go infinite", "stop"}},
      {"go depth 3\nstop\n", false, false, true, false, false, "", {"go depth 3", "stop"}},
      {"setoption name Clear Hash\nponderhit\nponderhit\n", true, false, false, true, false, "",
       {"setoption name Clear Hash", "ponderhit"}},
      {"stop\nposition startpos\ngo ponder\nponderhit\n", true, false, true, false, false, "",
       {"position startpos", "go ponder", "ponderhit"}},
      {"ucinewgame\nisready\ngo infinite\nisready now\nquit\nisready\n", false, false, true, false, true,
       "readyok\nreadyok\n", {}},
      {"position startpos\ngo depth 5\nisready\n", false, true, true, false, true, "readyok\n", {}},
      {"  stop  \n\n", false, false, true, false, false, "", {""}},
  };
  ConsoleRedirectForTest("");
  for (const auto& c : cases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    UciInputUseDescriptor(ends[0]);
    const std::string text = c.queued;
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (c.closeInput) close(ends[1]);
    UciInputPoll();
    if (c.closeInput) UciInputPoll();
    BeginServingSearchInput(c.pondering);
    EXPECT_EQ(StopRequested(), c.stop) << c.queued;
    // Only a stop line ends a go perft: a go waits for it.
    EXPECT_EQ(StopLineArrived(), c.stop && text.find("stop") != std::string::npos &&
                                     text.find("stop") < text.find("go ")) << c.queued;
    EXPECT_EQ(PonderhitArrived(), c.ponderhit) << c.queued;
    EXPECT_EQ(QuitRequested(), c.quit) << c.queued;
    EXPECT_EQ(ConsoleTakeOutput(), c.replies) << c.queued;
    std::vector<std::string> kept;
    for (const InputLine& line : UciInputQueue()) kept.push_back(line.text);
    EXPECT_EQ(kept, c.kept) << c.queued;
    if (!c.closeInput) close(ends[1]);
    close(ends[0]);
  }
  // Lines read later are served as they come; a new input starts without the quit.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  UciInputUseDescriptor(ends[0]);
  EXPECT_FALSE(QuitRequested());
  BeginServingSearchInput(true);
  const std::string later = "isready\nponderhit\n";
  ASSERT_EQ(write(ends[1], later.data(), later.size()), static_cast<ssize_t>(later.size()));
  ServeInputDuringSearch(false);
  EXPECT_EQ(ConsoleTakeOutput(), "readyok\n");
  EXPECT_TRUE(PonderhitArrived());
  EXPECT_NE(PonderhitArrivalTime(), 0u);
  EXPECT_TRUE(UciInputQueue().empty());
  ConsoleRestoreStandardStreams();
  close(ends[1]);
  close(ends[0]);
  UciInputUseDescriptor(0);
}

}  // namespace
