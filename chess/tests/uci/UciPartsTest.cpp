// The parts of quenlark-uci on their own: texts, the search plan, the table
// size, the game ring behind the position and the line reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Console.h"
#include "Fen.h"
#include "Search.h"
#include "Startup.h"
#include "TranspositionTable.h"
#include "UciGo.h"
#include "UciHashTable.h"
#include "UciHistory.h"
#include "UciInput.h"
#include "UciPosition.h"
#include "UciSearchInput.h"
#include "UciText.h"
#include "UciTime.h"

namespace {

class EngineTables : public ::testing::Environment {
 public:
  void SetUp() override {
    InitEngineTables();
    AllocateTranspositionTable(1);
  }
};
const auto* const kEngineTables = ::testing::AddGlobalTestEnvironment(new EngineTables);

TEST(UciText, WritesScoresWithTheMateConversion) {
  const struct {
    int score;
    const char* text;
  } cases[] = {
      {0, "cp 0"},          {35, "cp 35"},         {-35, "cp -35"},      {9936, "cp 9936"},
      {-9936, "cp -9936"},  {9999, "mate 1"},      {9997, "mate 2"},     {9998, "mate 1"},
      {9937, "mate 32"},    {-9998, "mate -1"},    {-9996, "mate -2"},   {-9937, "mate -31"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScoreText(c.score), c.text) << c.score;
}

TEST(UciText, ReadsAndWritesLongAlgebraicMoves) {
  const struct {
    const char* text;
    int from, to, promotion;
  } good[] = {{"e2e4", 12, 28, 0}, {"a1h8", 0, 63, 0}, {"e7e8q", 52, 60, Queen},
              {"b2a1n", 9, 0, Knight}, {"h7h8r", 55, 63, Rook}, {"c7c8b", 50, 58, Bishop}};
  for (const auto& c : good) {
    Move move;
    ASSERT_TRUE(ParseLANShape(c.text, move)) << c.text;
    EXPECT_EQ(move.from, c.from);
    EXPECT_EQ(move.to, c.to);
    EXPECT_EQ(move.promotion, c.promotion);
    EXPECT_EQ(MoveToLAN(move), c.text);
  }
  for (const char* bad : {"", "e2", "e2e", "e2e9", "i2e4", "E2E4", "e7e8Q", "e7e8k", "e7e8qq", "e2-e4", "0000"}) {
    Move move;
    EXPECT_FALSE(ParseLANShape(bad, move)) << bad;
  }
  EXPECT_EQ(MoveToLAN(kNoMove), "0000");
}

TEST(UciText, SplitsWordsAndNumbers) {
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
}

TEST(UciText, WritesTheIterationLine) {
  EXPECT_EQ(IterationInfoLine(7, 9997, 123456, 250, "d5f6 g7f6 c4f7"),
            "info depth 7 score mate 2 nodes 123456 nps 493824 time 250 pv d5f6 g7f6 c4f7");
  EXPECT_EQ(IterationInfoLine(2, -41, 500, 0, "e2e4"), "info depth 2 score cp -41 nodes 500 nps 500000 time 0 pv e2e4");
}

SearchPlan Plan(const char* go, int colour = White, bool ownBook = true) {
  std::string text = go;
  GoRequest request;
  std::string fault;
  EXPECT_TRUE(ParseGo(SplitWords(text), request, fault)) << go << ": " << fault;
  return PlanSearch(request, colour, ownBook);
}

TEST(UciTime, PlansSoftAndHardLimitsFromTheClock) {
  ASSERT_EQ(kSafetyMarginMs, 50);
  const struct {
    const char* go;
    int colour;
    int32_t soft, hard;
  } cases[] = {
      // With the 50 ms margin: (10000 - 50) / 30 + 100 * 3 / 4 = 331 + 75.
      {"wtime 10000 btime 9000 winc 100 binc 100", White, 243, 406},
      {"wtime 10000 btime 9000 winc 100 binc 100", Black, 223, 373},
      // The last move before the time control may use all but the margin.
      {"wtime 5000 btime 5000 movestogo 1", White, 2970, 4950},
      {"wtime 5000 btime 5000 movestogo 10", White, 297, 495},
      // Never more than half of what is left, however big the increment.
      {"wtime 400 btime 400 winc 2000 binc 2000", White, 105, 175},
      // Flagged or nearly: still a move, at the smallest limits.
      {"wtime 20 btime 20", White, 0, 1},
      {"wtime -50 btime 20", White, 0, 1},
      // A move time is used to the full, less the margin; a clock can only shorten it.
      {"movetime 1000", White, 950, 950},
      {"movetime 10", White, 1, 1},
      {"wtime 3000 btime 3000 movetime 1000", White, 58, 98},
      {"wtime 60000 btime 60000 movetime 500", White, 450, 450},
  };
  for (const auto& c : cases) {
    SearchPlan plan = Plan(c.go, c.colour);
    EXPECT_EQ(plan.softMs, c.soft) << c.go;
    EXPECT_EQ(plan.hardMs, c.hard) << c.go;
    EXPECT_FALSE(plan.waitForStop) << c.go;
    EXPECT_TRUE(plan.useBook) << c.go;
  }
}

TEST(UciTime, PlansDepthNodesAndWaiting) {
  SearchPlan plan = Plan("depth 7");
  EXPECT_EQ(plan.maxDepth, 7);
  EXPECT_EQ(plan.hardMs, kUnlimitedMs);
  EXPECT_FALSE(plan.waitForStop);
  EXPECT_FALSE(plan.useBook);
  EXPECT_EQ(Plan("depth 500").maxDepth, kMaxSearchDepth);
  plan = Plan("nodes 5000 wtime 1000 btime 1000");
  EXPECT_EQ(plan.maxNodes, 5000u);
  EXPECT_FALSE(plan.useBook);
  for (const char* wait : {"", "infinite", "ponder wtime 1000 btime 1000", "infinite depth 3"}) {
    plan = Plan(wait);
    EXPECT_TRUE(plan.waitForStop) << wait;
    EXPECT_EQ(plan.hardMs, kUnlimitedMs) << wait;
    EXPECT_FALSE(plan.useBook) << wait;
  }
  EXPECT_EQ(Plan("infinite depth 3").maxDepth, 3);
  EXPECT_FALSE(Plan("movetime 100", White, false).useBook);
  // Limits that say nothing about this side's time: a short search, not a wait.
  plan = Plan("btime 1000 binc 10", White);
  EXPECT_TRUE(plan.fallback);
  EXPECT_FALSE(plan.waitForStop);
  EXPECT_EQ(plan.hardMs, kFallbackHardMs);
}

TEST(UciTime, RefusesMalformedRequests) {
  for (const char* bad : {"wtime", "wtime x", "depth 0", "nodes -5", "depth 3 quickly", "movetime 1.5"}) {
    std::string text = bad;
    GoRequest request;
    std::string fault;
    EXPECT_FALSE(ParseGo(SplitWords(text), request, fault)) << bad;
    EXPECT_EQ(fault.rfind("go: ", 0), 0u) << fault;
  }
  std::string text = "searchmoves e2e4 d2d4 depth 3";
  GoRequest request;
  std::string fault;
  ASSERT_TRUE(ParseGo(SplitWords(text), request, fault)) << fault;
  EXPECT_TRUE(request.ignoredWords);
  EXPECT_EQ(request.depth, 3);
}

TEST(UciHashTable, SizesArePowersOfTwoWithTheGamesLayout) {
  const struct {
    int asked, got;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}, {32, 32}, {100, 64}, {1023, 512}, {1024, 1024}};
  for (const auto& c : cases) EXPECT_EQ(RoundDownToPowerOfTwo(c.asked), c.got) << c.asked;
  EXPECT_EQ(TranspositionTableBytes(32), 33554496u);  // the game's table

  ASSERT_TRUE(ResizeTranspositionTable(2));
  EXPECT_EQ(CurrentHashMebibytes(), 2);
  EXPECT_EQ(sTTIndexMask, 2u * 1024 * 1024 / 16 - 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sTT) % 4096, 0u);  // buckets on cache lines
  EXPECT_EQ(sTTClock, 0);
  ASSERT_TRUE(ResizeTranspositionTable(1));
  EXPECT_EQ(sTTSizeBytes, 1024u * 1024 + 64);
}

bool InterruptAtOnce() { return true; }

TEST(UciHashTable, ClearsInSlicesAndGoesOnWhereItStopped) {
  ASSERT_TRUE(ResizeTranspositionTable(16));
  EXPECT_TRUE(TranspositionTableIsClean());
  char* block = reinterpret_cast<char*>(sTT);
  std::memset(block, 0x5A, sTTSizeBytes);
  sTTClock = 7;
  NoteTranspositionTableUsed();
  EXPECT_EQ(TranspositionTableBytesLeftToClear(), sTTSizeBytes);

  ContinueClearingTranspositionTable(InterruptAtOnce);  // one slice, then a command "arrives"
  const uint64_t slice = 4 << 20;
  EXPECT_EQ(TranspositionTableBytesLeftToClear(), sTTSizeBytes - slice);
  EXPECT_EQ(block[slice - 1], 0);
  EXPECT_EQ(block[slice], 0x5A);
  EXPECT_EQ(sTTClock, 7);  // the old entries stay older than the next search's

  ContinueClearingTranspositionTable(nullptr);
  EXPECT_TRUE(TranspositionTableIsClean());
  EXPECT_EQ(sTTClock, 0);
  for (uint64_t i = 0; i < sTTSizeBytes; i += 4093) ASSERT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[sTTSizeBytes - 1], 0);
  ASSERT_TRUE(ResizeTranspositionTable(1));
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
  sAbortSearch = 0;
  sPollNextTime = MonotonicAddMilliseconds(MonotonicNow(), 1000000);
  ClearTranspositionTable();
  ++sTTClock;
  PrincipalVariation pv;
  return Search(true, board, 2, true, -kInfinityScore, kInfinityScore, 0, pv);
}

TEST(UciHistory, KeepsTheChainTheSearchNeedsInAGameOfAnyLength) {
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

TEST(UciPosition, BuildsFromWordsAndKeepsThePositionOnAFault) {
  ResetUciPosition();
  std::string fault;
  std::string line = "startpos moves e2e4 c7c5";
  ASSERT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  const std::string kept = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
  EXPECT_EQ(FENFromBoard(UciCurrentPosition()), kept);
  line = "startpos moves e2e4 c7c5 g1f3 c5c4 f1c4 d8a5 e1g1 a5e1";  // the last move is not legal
  EXPECT_FALSE(SetUciPosition(SplitWords(line), fault));
  EXPECT_EQ(fault, "position: illegal move a5e1 in rnb1kbnr/pp1ppppp/8/q7/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 4");
  EXPECT_EQ(FENFromBoard(UciCurrentPosition()), kept);
  std::vector<std::string> lines = DescribePosition(UciCurrentPosition());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "fen " + kept);
  EXPECT_EQ(lines[1].rfind("legal ", 0), 0u);
  EXPECT_EQ(lines[2], "check 0");
}

// A position keys alike however it was given: by moves from the start or by
// its FEN, and a set-up position comes back as a repetition.
TEST(UciPosition, KeysAPositionAlikeGivenByFenOrByMoves) {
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
  EXPECT_EQ(DescribePosition(UciCurrentPosition())[0], "fen " + afterE4);
  EXPECT_EQ(UciCurrentPosition().hashKey, repeated);
  ResetUciPosition();
}

// The reader on a file: every line, a carriage return dropped, an overlong
// line reported, a last line without its line break, then the end.
TEST(UciInput, ReadsLinesFromItsOwnBuffer) {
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

// During a search: stop wherever it stands, isready and quit only in turn.
TEST(UciSearchInput, ServesStopIsreadyAndQuitAndKeepsTheRest) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  UciInputUseDescriptor(ends[0]);
  ConsoleRedirectForTest("");
  const SearchWatch watch{MonotonicAddMilliseconds(MonotonicNow(), 100000), gNodeVisits, 0, false};

  std::string lines = "position startpos\nisready\nstop\n";
  ASSERT_EQ(write(ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  UciInputPoll();
  BeginSearchWatch(watch);
  EXPECT_TRUE(StopRequested());
  EXPECT_FALSE(QuitRequested());
  EXPECT_EQ(ConsoleTakeOutput(), "");  // isready waits behind the position
  ASSERT_EQ(UciInputQueue().size(), 2u);
  EXPECT_EQ(UciInputQueue()[0].text, "position startpos");
  EXPECT_EQ(UciInputQueue()[1].text, "isready");

  UciInputQueue().clear();
  BeginSearchWatch(watch);
  EXPECT_FALSE(SearchShouldEnd());
  lines = "isready\nquit\ngo depth 3\n";
  ASSERT_EQ(write(ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ServeInputDuringSearch(false);
  EXPECT_EQ(ConsoleTakeOutput(), "readyok\n");
  EXPECT_TRUE(QuitRequested());
  EXPECT_TRUE(SearchShouldEnd());
  ASSERT_EQ(UciInputQueue().size(), 1u);
  EXPECT_EQ(UciInputQueue()[0].text, "go depth 3");

  ConsoleRestoreStandardStreams();
  close(ends[1]);
  close(ends[0]);
  UciInputUseDescriptor(0);
}

}  // namespace
