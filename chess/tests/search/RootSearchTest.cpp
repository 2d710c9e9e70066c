/*
 * Drives the root of the search: the one-ply search, the preliminary sort, the windowed root
 * search, the deepening loop over it and the console entry that picks a move by level. A test sets
 * up a position with SetUpLine, runs one of these on gMainSearchThread, and checks the line, the
 * score, and what the hooks or the redirected console recorded. The hooks write to file-level
 * variables, which the fixture clears before each of its tests. Search state is shared by the
 * whole process, so the fixture resets it on both sides of a test. Tests that call RootSearch
 * directly must first have the root moves generated and sorted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Book.h"
#include "Console.h"
#include "Fen.h"
#include "Keyboard.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "RootSearch.h"
#include "San.h"
#include "Search.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"
#include "TranspositionTable.h"

namespace {

// Passed for the limits so that the depth cap, an abort or the deepening's own stopping rules end
// a search, not the machine's speed. It still fits in a 32-bit int.
constexpr int kNoLimit = 1 << 30;
constexpr const char* kMiddlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
constexpr const char* kMateInOne = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";

// Filled by the hook functions below. They outlive a single test, so SetUp must empty them or
// counts would carry over.
std::vector<int> gIterations;
std::vector<int> gWindowBetas;
int gKeyPolls = 0;

void RecordIteration(int depth, int, const PrincipalVariation&) { gIterations.push_back(depth); }
// Keeps beta alone, so a fail-low test can tell from this list that a window was retried, but not
// which alpha was used.
void RecordWindow(int, int, int beta) { gWindowBetas.push_back(beta); }
// Reports Esc at each poll. The count therefore shows whether the search went on polling after it
// had been told to stop.
int PressEscape() {
  ++gKeyPolls;
  return kEscapeKey;
}

// The root's legal moves in the order of the preliminary sort, with their scores.
struct RootMoves {
  // The two arrays run in parallel: scores[i] belongs to moves[i], and anything that reorders one
  // must reorder the other. Entries from count on are uninitialised.
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  int count = 0;
};

void SortRootMoves(const GameBoard& board, RootMoves& root) {
  root.count = LegalMoves(board, root.moves);
  PrelimScoreAndSort(gMainSearchThread, board, root.moves, root.scores, root.count);
}

class RootSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSearchState();
    gIterations.clear();
    gWindowBetas.clear();
    gKeyPolls = 0;
    SetIterationHook(RecordIteration);
  }
  // This runs even when a failed ASSERT has left the test body early, so streams that the test did
  // not get to restore are restored here.
  void TearDown() override {
    ResetSearchState();
    if (ConsoleIsRedirected()) ConsoleRestoreStandardStreams();
  }
};

// From level 3 on the hard limit is 2^(level - 3) and the soft one is 60 percent of it, rounded
// down: level 7 gives 16 and 9. Level 0 pins the wraparound: its hard limit is 2^29, and 2^29 * 60
// wraps in 32 bits to -2147483648, which divided by 100 gives -21474836. Wider arithmetic would
// change that row.
TEST(LevelTable, HardAndSoftLimitsInThirtyTwoBitArithmetic) {
  struct LevelCase {
    int level;
    int32_t hard;
    int32_t soft;
  };
  const LevelCase cases[] = {
      {0, 536870912, -21474836}, {3, 1, 0},          {4, 2, 1},           {5, 4, 2},
      {6, 8, 4},                 {7, 16, 9},         {8, 32, 19},         {9, 64, 38},
      {10, 128, 76},             {11, 256, 153},     {12, 512, 307},      {13, 1024, 614},
      {14, 2048, 1228},          {15, 4096, 2457},   {16, 8192, 4915},    {17, 16384, 9830},
      {18, 32768, 19660},        {19, 65536, 39321}, {20, 131072, 78643}, {21, 262144, 157286},
      {22, 524288, 314572},      {23, 1048576, 629145}, {24, 2097152, 1258291},
  };
  for (const LevelCase& c : cases) {
    int32_t hard, soft;
    LevelTimeLimits(c.level, hard, soft);
    EXPECT_EQ(hard, c.hard) << "level " << c.level;
    EXPECT_EQ(soft, c.soft) << "level " << c.level;
  }
}

TEST_F(RootSearchTest, OnePlySearchScoresEveryMoveByQuiescence) {
  struct OnePlyCase {
    const char* fen;
    int qdepth;
    const char* best;  // nullptr: no move
    int low, high;     // score range
  };
  // The second row is already at 100 half-moves, so it is a draw with no move chosen. In the
  // fourth the clock only reaches 99 after a move, so the missing queen counts again. The last two
  // are checkmate and stalemate.
  const OnePlyCase cases[] = {
      {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 27, "d1d5", 400, 32000},
      {"4k3/8/8/3q4/8/8/8/3RK3 w - - 100 60", 27, nullptr, 0, 0},
      // A queen down with no capture: every move brings the child's clock to 100, a draw.
      {"4k3/8/8/3q4/8/8/8/4K2R w - - 99 60", 27, "h1f1", 0, 0},
      {"4k3/8/8/3q4/8/8/8/4K2R w - - 98 60", 27, nullptr, -32000, -300},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 2, nullptr, -10000, -10000},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1, nullptr, 0, 0},
  };
  for (const OnePlyCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    PrincipalVariation pv{};
    int score = OnePlySearch(gMainSearchThread, line.Now(), c.qdepth, pv);
    EXPECT_GE(score, c.low) << c.fen;
    EXPECT_LE(score, c.high) << c.fen;
    // A null best has two meanings. With a single permitted score the line must be empty; with a
    // range of scores a move is expected but which one is left unchecked.
    if (c.best != nullptr) {
      ASSERT_EQ(pv.count, 1) << c.fen;
      EXPECT_EQ(NameOfMove(pv.moves[0]), c.best) << c.fen;
    } else if (c.low == c.high) {
      EXPECT_EQ(pv.count, 0) << c.fen;
    }
  }
}

// Stability shows only between equal scores, so the test also demands at least one tie; without it
// the order check could pass without ever running.
TEST_F(RootSearchTest, PreliminarySortIsStableAndLargestFirst) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kStandardStartFEN));
  Move generated[kMaxMoves];
  int count = LegalMoves(line.Now(), generated);
  ASSERT_EQ(count, 20);
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  // The sort works in place, so the generated order is kept apart for position() to look up.
  for (int i = 0; i < count; ++i) moves[i] = generated[i];
  PrelimScoreAndSort(gMainSearchThread, line.Now(), moves, scores, count);
  auto position = [&](Move m) {
    for (int i = 0; i < count; ++i) {
      if (SameMove(generated[i], m)) return i;
    }
    return -1;
  };
  int ties = 0;
  for (int i = 1; i < count; ++i) {
    ASSERT_GE(scores[i - 1], scores[i]);
    if (scores[i - 1] == scores[i]) {
      ++ties;
      EXPECT_LT(position(moves[i - 1]), position(moves[i])) << "equal scores keep generation order";
    }
  }
  EXPECT_GT(ties, 0) << "the start position has moves of equal score";
}

// What the console's search prints choosing its move in the middlegame at
// `level`, its progress output on or (as for protocol front ends) off.
std::string ConsoleMoveOutput(const Line& line, int level, bool progress = true) {
  // The redirection stays in force after the return; the fixture's TearDown ends it.
  ConsoleRedirectForTest("");
  // The switch is global and outlasts the call, so it is turned back on below for later searches.
  if (!progress) SetSearchConsoleOutput(false);
  GetComputerMoveConsole(line.Now(), level);
  if (!progress) SetSearchConsoleOutput(true);
  return ConsoleTakeOutput();
}

TEST_F(RootSearchTest, LevelZeroRunsOneIterationOfDepthTwo) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  EXPECT_EQ(ConsoleMoveOutput(line, 0), "    ");
  // Deepening starts at depth 2, so a single entry means that no second iteration was reported.
  EXPECT_EQ(gIterations, std::vector<int>{2});
  EXPECT_GE(gMainSearchThread.rootPV.count, 1);
}

// The level table gives level 3 a hard limit of 1 and a soft limit of 0, about the least time a
// search can get. A legal move must still come out of it.
TEST_F(RootSearchTest, LevelThreeStillLeavesALegalMove) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  EXPECT_EQ(ConsoleMoveOutput(line, 3), "    ");
  ASSERT_GE(gMainSearchThread.rootPV.count, 1);
  EXPECT_EQ(IsValidLegalMove(line.Now(), gMainSearchThread.rootPV.moves[0]), 1);
}

// Checking the line as well shows that the output is empty because it was silenced, not because
// nothing was searched.
TEST_F(RootSearchTest, ProgressOutputIsSilencedForProtocolFrontEnds) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  EXPECT_EQ(ConsoleMoveOutput(line, 0, false), "");
  EXPECT_GE(gMainSearchThread.rootPV.count, 1);
}

// The king on h1 is in check from an unprotected queen on g2, and taking it is the only legal
// move. The cap of 64 and the open limits leave the single reply as the reason to stop at 5.
TEST_F(RootSearchTest, OneLegalMoveIsSearchedToDepthFiveAtMost) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "7k/8/8/8/8/8/6q1/7K w - - 0 1"));
  PrincipalVariation pv{};
  IterativeDeepening(gMainSearchThread, line.Now(), 64, kNoLimit, kNoLimit, kNoLimit, pv);
  EXPECT_EQ(gIterations, (std::vector<int>{2, 3, 4, 5}));
  ASSERT_EQ(pv.count >= 1, true);
  EXPECT_EQ(NameOfMove(pv.moves[0]), "h1g2");
}

TEST_F(RootSearchTest, NoLegalMoveLeavesAnEmptyLine) {
  struct EndCase {
    const char* fen;
    int score;
  };
  const EndCase cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", -10000},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
  };
  for (const EndCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    PrincipalVariation pv{};
    // A stale count, so that the check for 0 proves the line was cleared and not merely left as it
    // was initialised.
    pv.count = 5;
    EXPECT_EQ(IterativeDeepening(gMainSearchThread, line.Now(), 64, kNoLimit, kNoLimit, kNoLimit, pv), c.score);
    EXPECT_EQ(pv.count, 0);
  }
}

TEST_F(RootSearchTest, TwoMateScoresInARowEndTheDeepening) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMateInOne));
  PrincipalVariation pv{};
  // Mate scores are 10000 less the plies to the mate, so mate on the first move is 9999. Depths 2
  // and 3 both find it, and the deepening stops there despite the cap of 20.
  EXPECT_EQ(IterativeDeepening(gMainSearchThread, line.Now(), 20, kNoLimit, kNoLimit, kNoLimit, pv), 9999);
  EXPECT_EQ(gIterations, (std::vector<int>{2, 3}));
  ASSERT_GE(pv.count, 1);
  EXPECT_EQ(NameOfMove(pv.moves[0]), "d1d8");
}

TEST_F(RootSearchTest, TheLineOfAnIterationIsInTheTableForTheNext) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  PrincipalVariation pv{};
  IterativeDeepening(gMainSearchThread, line.Now(), 4, kNoLimit, kNoLimit, kNoLimit, pv);
  ASSERT_GE(pv.count, 2);
  TTProbe probe;
  ASSERT_TRUE(LookupInHashTable(line.Now().hashKey, 1, -32000, 32000, 0, probe));
  EXPECT_TRUE(SameMove(probe.move, pv.moves[0]));
  // The second move of the line is stored under the position after the first, so that position has
  // to be built to get its key. It lies one ply from the root, hence the 1 in the lookup.
  GameBoard child;
  ASSERT_TRUE(MakeChild(line.Now(), pv.moves[0], child));
  ASSERT_TRUE(LookupInHashTable(child.hashKey, 1, -32000, 32000, 1, probe));
  EXPECT_TRUE(SameMove(probe.move, pv.moves[1]));
}

// The root keeps its best move in the table at the iteration's own depth.
TEST_F(RootSearchTest, TheRootStoresItsBestMoveAtTheFullDepth) {
  for (int depth : {2, 3, 4, 5}) {
    // Without a fresh table an entry left by the previous, shallower pass could influence this one
    // or be mistaken for its result.
    ResetSearchState();
    Line line;
    ASSERT_TRUE(SetUpLine(line, kMiddlegame));
    Move moves[kMaxMoves];
    int64_t scores[kMaxMoves];
    const int count = PrepareRootMoves(gMainSearchThread, line.Now(), moves, scores);
    PrincipalVariation pv{};
    // The window is fully open, so the result is a true score and not a bound. That is why the
    // entry must be exact and equal to the returned score.
    const int score = RootSearch(gMainSearchThread, line.Now(), count, moves, scores, depth, -kInfinityScore,
                                 kInfinityScore, kNoLimit, kNoLimit, pv);
    const std::optional<TTSlot> entry = StoredEntry(line.Now().hashKey);
    ASSERT_TRUE(entry.has_value()) << "depth " << depth;
    EXPECT_EQ(entry->depth, depth);
    EXPECT_EQ(entry->bound, BoundExact) << "depth " << depth;
    EXPECT_EQ(entry->score, score) << "depth " << depth;
    ASSERT_GE(pv.count, 1);
    EXPECT_TRUE(SameMove(entry->move, pv.moves[0])) << "depth " << depth;
  }
}

TEST_F(RootSearchTest, FailHighWidensBetaThroughTheFixedSequence) {
  // Rxd5 wins the queen: far above any aspiration window around 50.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/8/8/3q4/8/8/8/Q2RK3 w - - 0 1"));
  RootMoves root;
  SortRootMoves(line.Now(), root);
  ASSERT_EQ(NameOfMove(root.moves[0]), "d1d5");
  SetRootWindowHook(RecordWindow);
  PrincipalVariation pv{};
  int score = RootSearch(gMainSearchThread, line.Now(), root.count, root.moves, root.scores, 4, 15, 85, kNoLimit,
                         kNoLimit, pv);
  // Starting from 85, beta grows by 70, 140 and 280, giving 155, 295 and 575. The next step of 560
  // would reach 1135, past 1050, so beta opens to 32000 instead. The first window is not reported,
  // only the retries.
  EXPECT_EQ(gWindowBetas, (std::vector<int>{155, 295, 575, 32000}));
  EXPECT_GT(score, 1050);
  ASSERT_GE(pv.count, 1);
  EXPECT_EQ(NameOfMove(pv.moves[0]), "d1d5");
}

TEST_F(RootSearchTest, FailLowWidensAlphaAndMovesTheBestToTheFront) {
  // Every move loses the rook or worse than a window around +300 expects.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1"));
  RootMoves root;
  SortRootMoves(line.Now(), root);
  // Put the winning capture last so that it has to travel to the front.
  int at = -1;
  for (int i = 0; i < root.count; ++i) {
    if (NameOfMove(root.moves[i]) == "d1d5") at = i;
  }
  ASSERT_GE(at, 0);
  // Both arrays are swapped at the same indices to keep each score beside its move.
  std::swap(root.moves[at], root.moves[root.count - 1]);
  std::swap(root.scores[at], root.scores[root.count - 1]);
  SetRootWindowHook(RecordWindow);
  PrincipalVariation pv{};
  // A window of 1500 to 1570 lies above what an extra rook is worth, so even the queen capture
  // fails low at first and alpha has to come down before a score can be returned.
  int score = RootSearch(gMainSearchThread, line.Now(), root.count, root.moves, root.scores, 3, 1500, 1570,
                         kNoLimit, kNoLimit, pv);
  EXPECT_FALSE(gWindowBetas.empty()) << "the window was widened";
  EXPECT_LT(score, 1500);
  EXPECT_GT(score, 300);
  EXPECT_EQ(NameOfMove(root.moves[0]), "d1d5");
  EXPECT_EQ(NameOfMove(pv.moves[0]), "d1d5");
}

TEST_F(RootSearchTest, AbortedIterationReturnsNothingAndKeepsTheLine) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  RootMoves root;
  SortRootMoves(line.Now(), root);
  const Move first = root.moves[0];
  PrincipalVariation pv{};
  pv.count = 1;
  // Deliberately not the first root move: had the aborted search written its own line, the move
  // here would probably differ.
  pv.moves[0] = root.moves[3];
  // Raised before the call, so no root move can finish. The -32000 returned stands for no result,
  // and callers must not take it for a score.
  gAbortSearch = 1;
  EXPECT_EQ(RootSearch(gMainSearchThread, line.Now(), root.count, root.moves, root.scores, 5, -32000, 32000,
                       kNoLimit, kNoLimit, pv),
            -32000);
  EXPECT_EQ(pv.count, 1);
  EXPECT_TRUE(SameMove(pv.moves[0], root.moves[3]));
  EXPECT_TRUE(SameMove(root.moves[0], first));
}

TEST_F(RootSearchTest, EscapeKeyAbortsALongSearchAtOnce) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  SetSearchKeyPollHook(PressEscape);
  PrincipalVariation pv{};
  uint64_t nodes = gMainSearchThread.nodes;
  IterativeDeepening(gMainSearchThread, line.Now(), 64, kNoLimit, kNoLimit, kNoLimit, pv);
  EXPECT_EQ(gKeyPolls, 1);
  EXPECT_EQ(gAbortSearch.load(), 1);
  // The first poll ends the search; the unwinding counts at most one more node per root move.
  EXPECT_LE(gMainSearchThread.nodes - nodes, 65536u + kMaxMoves);
  ASSERT_GE(pv.count, 1);
  EXPECT_EQ(IsValidLegalMove(line.Now(), pv.moves[0]), 1);
}

TEST_F(RootSearchTest, EscapeThroughTheConsoleKeyboardDrain) {
  // The console's wiring: the platform's drain as the hook, a key and Esc typed ahead.
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  // The redirected input supplies only the line end. The kept "a" is put before it, so the later
  // read yields "a" as a complete line.
  ConsoleRedirectForTest("\n");
  SetSearchKeyPollHook(KeyboardDrainKeys);
  KeyboardInjectKeysForTest("a\x1b");
  PrincipalVariation pv{};
  uint64_t nodes = gMainSearchThread.nodes;
  IterativeDeepening(gMainSearchThread, line.Now(), 64, kNoLimit, kNoLimit, kNoLimit, pv);
  EXPECT_EQ(gAbortSearch.load(), 1);
  EXPECT_LE(gMainSearchThread.nodes - nodes, 65536u + kMaxMoves) << "the first drain takes both keys and stops";
  ASSERT_GE(pv.count, 1);
  EXPECT_EQ(IsValidLegalMove(line.Now(), pv.moves[0]), 1);
  std::string kept;
  EXPECT_EQ(ConsoleReadLine(kept), LineStatus::Ok);
  EXPECT_EQ(kept, "a") << "the key before Esc is kept for the next line, Esc is not";
  ConsoleRestoreStandardStreams();
}

int DrainAndCount() {
  ++gKeyPolls;
  return KeyboardDrainKeys();
}

TEST_F(RootSearchTest, TypedKeysAndArrowKeysAreKeptWithoutStopping) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  ConsoleRedirectForTest("");
  SetSearchKeyPollHook(DrainAndCount);
  // ESC [ A and ESC O B are the two forms in which terminals send arrow keys. An Esc byte that
  // begins such a sequence must not count as the Esc key, or the search would stop.
  KeyboardInjectKeysForTest("Nf3\n\x1b[A\x1bOBe4");
  PrincipalVariation pv{};
  // The next key poll is a few nodes away.
  gMainSearchThread.nodes = (gMainSearchThread.nodes | 65535) - 100;
  uint64_t nodes = gMainSearchThread.nodes;
  IterativeDeepening(gMainSearchThread, line.Now(), 5, kNoLimit, kNoLimit, kNoLimit, pv);
  EXPECT_EQ(gAbortSearch.load(), 0);
  EXPECT_EQ(gIterations.back(), 5);
  EXPECT_GE(gKeyPolls, 1);
  // Each multiple of 65536 passed costs exactly one poll: going from 65435 to 140000 passes two,
  // and 2 - 0 = 2.
  EXPECT_EQ(static_cast<uint64_t>(gKeyPolls), (gMainSearchThread.nodes / 65536) - (nodes / 65536));
  std::string kept;
  EXPECT_EQ(ConsoleReadLine(kept), LineStatus::Ok);
  EXPECT_EQ(kept, "Nf3");
  EXPECT_EQ(ConsoleReadLine(kept), LineStatus::Ok);
  EXPECT_EQ(kept, "e4") << "the arrow keys are dropped, the typing after them kept";
  // Kept keys are echoed when a line is read, not while the search runs. The second line has no
  // line end because the input runs out after it.
  EXPECT_EQ(ConsoleTakeOutput(), "Nf3\ne4");
  ConsoleRestoreStandardStreams();
}

std::string gThinking;
void BeginThinking() { gThinking += "begin "; }
void EndThinking() { gThinking += "end "; }

TEST_F(RootSearchTest, ThinkingHooksWrapOnlyTheDeepening) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  SetSearchThinkingHooks(BeginThinking, EndThinking);
  // Replaces the fixture's recorder so that all three events land in one string, which shows their
  // order as well as their number.
  SetIterationHook([](int, int, const PrincipalVariation&) { gThinking += "iteration "; });
  struct HookCase {
    int level;
    const char* calls;
  };
  // Levels 1 and 2 choose their move without deepening, so neither the hooks nor an iteration may
  // appear.
  const HookCase cases[] = {{0, "begin iteration end "}, {1, ""}, {2, ""}};
  ConsoleRedirectForTest("");
  for (const HookCase& c : cases) {
    gThinking.clear();
    GetComputerMoveConsole(line.Now(), c.level);
    EXPECT_EQ(gThinking, c.calls) << "level " << c.level;
  }
  SetSearchThinkingHooks(nullptr, nullptr);
}

TEST_F(RootSearchTest, BookMoveAnswersWithoutTouchingTheTable) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"));
  AddBookPositionEntry(line.Now(), MoveByName("a7a6"));
  // A marker entry that clearing the table would wipe.
  SaveInHashTable(0x123456789ULL, MoveByName("e2e4"), 77, 3, 0, BoundExact);
  // An arbitrary nonzero value: if the book path began a search that reset or advanced the clock,
  // it would no longer read 9.
  sTTClock = 9;
  ConsoleRedirectForTest("");
  EXPECT_EQ(GetComputerMoveConsole(line.Now(), 15), 0);
  EXPECT_EQ(ConsoleTakeOutput(), "");
  ASSERT_EQ(gMainSearchThread.rootPV.count, 1);
  EXPECT_EQ(NameOfMove(gMainSearchThread.rootPV.moves[0]), "a7a6");
  EXPECT_EQ(sTTClock, 9);
  TTProbe probe;
  EXPECT_TRUE(LookupInHashTable(0x123456789ULL, 1, -32000, 32000, 0, probe));
  EXPECT_TRUE(gIterations.empty());
}

TEST_F(RootSearchTest, ProgressFromDepthSixteen) {
  // Bare kings and a pawn: deep iterations are quick.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1"));
  Move moves[kMaxMoves];
  int count = LegalMoves(line.Now(), moves);
  // These are static because the hook lambda captures nothing. sRoot points into the local line,
  // so the hook may run only while this test does.
  static std::string sBestBefore16;
  static const GameBoard* sRoot;
  sRoot = &line.Now();
  SetIterationHook([](int depth, int, const PrincipalVariation& pv) {
    if (depth == 15) sBestBefore16 = MoveToString(pv.moves[0], *sRoot);
  });
  ConsoleRedirectForTest("");
  PrincipalVariation pv{};
  IterativeDeepening(gMainSearchThread, line.Now(), 16, kNoLimit, kNoLimit, kNoLimit, pv);
  std::string out = ConsoleTakeOutput();
  ASSERT_FALSE(sBestBefore16.empty());
  // Requires at least one dot between the move and the line end, and keeps the unsigned
  // subtraction below from wrapping.
  ASSERT_GT(out.size(), sBestBefore16.size() + 1);
  EXPECT_EQ(out.substr(0, sBestBefore16.size()), sBestBefore16);
  std::string dots = out.substr(sBestBefore16.size(), out.size() - sBestBefore16.size() - 1);
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(dots.find_first_not_of('.'), std::string::npos) << out;
  // The root has 6 legal moves, so one pass prints 6 dots and a retry with a wider window brings
  // it to 12. Only the multiple is fixed, not the number of passes.
  EXPECT_EQ(dots.size() % count, 0u) << "one dot per root move and pass";
}

}  // namespace
