// Searches on several threads through the engine's own command loop, in
// this process, so that the helpers can be looked at: they search beside the
// main thread and every one of them is back out of its search before the
// bestmove. The ThreadSanitizer build runs this suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CommandInput.h"
#include "CommandLoop.h"
#include "Console.h"
#include "EngineLines.h"
#include "EngineOptions.h"
#include "GamePosition.h"
#include "HelperThreads.h"
#include "Legal.h"
#include "MoveGen.h"
#include "RootSearch.h"
#include "SearchThread.h"

namespace {

// The engine's replies to `session`, read through a pipe as the program reads
// its input, a line at a time as a GUI sends them: each once the one before
// has been answered, so that no later line (or the input's end, a quit) is
// queued behind a search.
std::vector<std::string> RunSession(const std::string& session) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  UciInputUseDescriptor(ends[0]);
  ConsoleRedirectForTest("");
  for (const std::string& text : Lines(session)) {
    const std::string input = text + "\n";
    EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    InputLine line;
    if (!UciInputNextLine(line) || !HandleUciCommand(line)) break;
  }
  const std::string output = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  UciInputUseDescriptor(0);
  close(ends[1]);
  close(ends[0]);
  return Lines(output);
}

struct Outcome {
  std::string lastInfo;  // the last search line
  Move best;             // kNoMove when the bestmove is no legal move
};

Outcome Search(const std::string& position, const std::string& go) {
  Outcome outcome{"", kNoMove};
  std::vector<std::string> lines = RunSession(position + "\n" + go);
  std::string best;
  for (const std::string& line : lines) {
    if (line.rfind("info depth ", 0) == 0 && line.find(" score ") != std::string::npos) outcome.lastInfo = line;
    if (line.rfind("bestmove ", 0) == 0) best = SplitWords(line)[1];
  }
  EXPECT_FALSE(best.empty()) << position;
  Move move;
  if (FindLegalMove(UciCurrentPosition(), best, move)) outcome.best = move;
  return outcome;
}

class UciThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    RunSession("setoption name OwnBook value false\nsetoption name Threads value 4\nucinewgame");
    ASSERT_EQ(gUciThreads, 4);
    ASSERT_EQ(HelperThreadCount(), 3);
    for (int i = 1; i <= 3; ++i) before[i] = VisitsOf(HelperSearchThread(i));
  }
  void TearDown() override {
    RunSession("setoption name Threads value 1");
    EXPECT_EQ(HelperThreadCount(), 0);
  }

  // Every helper took part in the last search and has left it.
  void ExpectEveryHelperSearchedAndEnded() {
    EXPECT_EQ(RunningHelperSearches(), 0);
    for (int i = 1; i <= 3; ++i) {
      const SearchThread& helper = HelperSearchThread(i);
      EXPECT_EQ(helper.index, i);
      EXPECT_GT(VisitsOf(helper), before[i]) << "helper " << i << " never searched";
      before[i] = VisitsOf(helper);
    }
  }

  uint64_t before[4] = {};
};

TEST_F(UciThreads, FourThreadsFindTheMateAndEveryHelperEnds) {
  const std::string position = "position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
  const Outcome outcome = Search(position, "go depth 8");
  EXPECT_EQ(Field(outcome.lastInfo, "score", 2), "mate 2") << outcome.lastInfo;
  EXPECT_EQ(outcome.best.from, 35) << "d5f6, the only mate in two";
  EXPECT_EQ(outcome.best.to, 45);
  ExpectEveryHelperSearchedAndEnded();
}

TEST_F(UciThreads, FourThreadsSearchAQuietPositionToTheEnd) {
  const std::string position = "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  const Outcome outcome = Search(position, "go depth 9");
  ASSERT_NE(outcome.best.from, NoSquare) << "the bestmove is a legal move";
  EXPECT_EQ(Field(outcome.lastInfo, "depth"), "9");
  const std::string score = Field(outcome.lastInfo, "score", 2);
  ASSERT_EQ(score.rfind("cp ", 0), 0u) << outcome.lastInfo;
  EXPECT_LT(std::abs(std::stoi(score.substr(3))), 200) << "an even middlegame: " << outcome.lastInfo;
  // The reported nodes are those of every thread: more than the main thread's own.
  EXPECT_GT(std::stoull(Field(outcome.lastInfo, "nodes")), 0u);
  ExpectEveryHelperSearchedAndEnded();
  // At depth 9 the helpers finish iterations of their own, each with a line legal at the root.
  int iterations = 0;
  for (int i = 1; i <= 3; ++i) {
    const SearchThread& helper = HelperSearchThread(i);
    iterations += helper.lastIterationDepth;
    if (helper.lastIterationDepth > 0) {
      EXPECT_EQ(IsValidLegalMove(UciCurrentPosition(), helper.rootPV.moves[0]), 1) << "helper " << i;
    }
  }
  EXPECT_GT(iterations, 0);
}

TEST_F(UciThreads, FourThreadsSearchWithTheNetworkEachOnAccumulatorsOfItsOwn) {
  RunSession("setoption name Evaluation value network");
  const Outcome outcome = Search(
      "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", "go depth 13");
  RunSession("setoption name Evaluation value classic");
  ASSERT_NE(outcome.best.from, NoSquare) << "the bestmove is a legal move";
  EXPECT_EQ(Field(outcome.lastInfo, "depth"), "13");
  ExpectEveryHelperSearchedAndEnded();
  for (int i = 1; i <= 3; ++i) {
    const AccumulatorStack* stack = HelperSearchThread(i).accumulators;
    ASSERT_NE(stack, nullptr);
    EXPECT_NE(stack, gMainSearchThread.accumulators) << "helper " << i;
    for (int j = 1; j < i; ++j) EXPECT_NE(stack, HelperSearchThread(j).accumulators) << i << " and " << j;
    // Its own search left entries made with the network in use, deep below the root.
    EXPECT_EQ(stack->ply[6].generation, gNetworkGeneration) << "helper " << i;
  }
}

TEST_F(UciThreads, GoNodesBudgetsTheVisitsOfEveryThread) {
  constexpr uint64_t kBudget = 300000;
  const uint64_t start = VisitsOf(gMainSearchThread) + HelperVisits();
  const Outcome outcome = Search("position startpos", "go nodes 300000");
  EXPECT_NE(outcome.best.from, NoSquare);
  const uint64_t spent = VisitsOf(gMainSearchThread) + HelperVisits() - start;
  // Reached, and passed by a few visits only: every thread looks at it at least every 256
  // visits, however unevenly the threads get the cores.
  EXPECT_GE(spent, kBudget);
  EXPECT_LE(spent, kBudget + 4 * kMostVisitsBetweenLooks + 4);
  EXPECT_LE(std::stoull(Field(outcome.lastInfo, "nodes")), spent);
  ExpectEveryHelperSearchedAndEnded();
}

TEST(HelperBudget, HelpersStopAtTheNodeBudgetWhileTheMainThreadWaits) {
  // The main thread may wait long for a core (four threads on two): the
  // helpers must hold the budget themselves rather than run on until it looks.
  RunSession("position startpos");
  ASSERT_TRUE(SetHelperThreadCount(2));
  // The engine's input hook still holds the last go's node budget, which the
  // main thread's ordering below would find spent: this search has no front end.
  SetSearchKeyPollHook(nullptr);
  const GameBoard& root = UciCurrentPosition();
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  const int count = PrepareRootMoves(gMainSearchThread, root, moves, scores);
  ASSERT_GT(count, 1);
  constexpr uint64_t kBudget = 200000;
  const uint64_t start = AllSearchVisits();
  StartHelperSearches(root, moves, scores, count, start + kBudget);
  // Waits until the helpers have left their searches by themselves; the bound only keeps a
  // fault from hanging the run.
  const bool endedByThemselves = WaitForHelperSearches(300000);
  StopHelperSearches();
  EXPECT_TRUE(endedByThemselves);
  const uint64_t spent = AllSearchVisits() - start;
  EXPECT_GE(spent, kBudget);
  // Each helper looks again after at most 256 visits, however long it waited for a core:
  // together they pass the budget by a few visits.
  EXPECT_LE(spent, kBudget + 3 * kMostVisitsBetweenLooks + 3);
  EXPECT_TRUE(SetHelperThreadCount(0));
}

TEST(UciThreadsOption, TakesOneToOneHundredTwentyEightAndRefusesTheRest) {
  for (const char* refused : {"0", "129", "-3", "four"}) {
    const std::vector<std::string> lines = RunSession(std::string("setoption name Threads value ") + refused);
    ASSERT_EQ(lines.size(), 1u) << refused;
    EXPECT_EQ(lines[0], std::string("info string Threads must be a number from 1 to 128, not ") + refused +
                            "; it stays 1");
    EXPECT_EQ(HelperThreadCount(), 0);
  }
  RunSession("setoption name threads value 3");
  EXPECT_EQ(gUciThreads, 3);
  EXPECT_EQ(HelperThreadCount(), 2);
  RunSession("setoption name Threads value 1");
  EXPECT_EQ(HelperThreadCount(), 0);
}

}  // namespace
