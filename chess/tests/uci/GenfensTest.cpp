// genfens: distinct, legal, balanced openings chosen by the seed alone, from
// the start position or from a book of FEN and EPD lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "CommandInput.h"
#include "CommandLoop.h"
#include "Console.h"
#include "Fen.h"
#include "Genfens.h"
#include "Legal.h"
#include "RootSearch.h"
#include "Search.h"
#include "SearchThread.h"
#include "TranspositionTable.h"

namespace {

struct Result {
  bool ok;
  std::string fault;
  std::vector<std::string> fens;  // the FENs of the "info string genfens" lines
  std::vector<std::string> other;  // any other line
};

Result Genfens(const std::string& arguments) {
  Result result;
  ConsoleRedirectForTest("");
  result.ok = RunGenfens(SplitWords(arguments), result.fault);
  const std::string output = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  const std::string prefix = "info string genfens ";
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) {
      result.fens.push_back(line.substr(prefix.size()));
    } else {
      result.other.push_back(line);
    }
    start = end + 1;
  }
  return result;
}

// A file in $TMPDIR, removed when the test ends.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/genfens-book-XXXXXX";
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  ~TempFile() { std::remove(path.c_str()); }
};

// The same judgement a candidate had: a depth-limited search from an empty table.
int SearchScore(const GameBoard& board) {
  ClearTranspositionTable();
  sProgStartTime = MicrosecondClock();
  PrincipalVariation pv;
  pv.count = 0;
  return IterativeDeepening(gMainSearchThread, board, kGenfensSearchDepth, 1 << 30, 1 << 30, 1 << 30, pv);
}

// Each FEN reads, its side to move has a move, the side not to move is not in
// check, no two are the same and the search scores each within the margin.
void ExpectDistinctLegalBalanced(const std::vector<std::string>& fens) {
  std::set<std::string> seen;
  for (const std::string& fen : fens) {
    EXPECT_TRUE(seen.insert(fen).second) << "twice: " << fen;
    GameBoard board;
    FenError error;
    ASSERT_TRUE(ReadFEN(fen.c_str(), board, error)) << fen << ": " << error.message;
    Move legal[kMaxMoves];
    EXPECT_GT(LegalMoves(board, legal), 0) << fen;
    const int score = SearchScore(board);
    EXPECT_LE(score, kGenfensMarginCp) << fen;
    EXPECT_GE(score, -kGenfensMarginCp) << fen;
  }
}

TEST(Genfens, GivesDistinctLegalBalancedPositionsFromTheStart) {
  const Result result = Genfens("24 seed 11 book None");
  ASSERT_TRUE(result.ok) << result.fault;
  EXPECT_TRUE(result.other.empty());
  ASSERT_EQ(result.fens.size(), 24u);
  ExpectDistinctLegalBalanced(result.fens);
  // Random plies from the start: either side to move, never the start itself.
  std::set<std::string> sides;
  for (const std::string& fen : result.fens) {
    EXPECT_NE(fen, kStandardStartFEN);
    sides.insert(fen.substr(fen.find(' ') + 1, 1));
  }
  EXPECT_EQ(sides, (std::set<std::string>{"b", "w"}));
}

TEST(Genfens, TheSeedAloneChoosesThePositions) {
  const Result first = Genfens("12 seed 42 book None");
  const Result again = Genfens("12 seed 42 book None");
  const Result fewer = Genfens("5 seed 42 book None extra words");
  const Result other = Genfens("12 seed 43 book None");
  const Result huge = Genfens("12 seed 18446744073709551615 book None");
  ASSERT_EQ(first.fens.size(), 12u);
  EXPECT_EQ(again.fens, first.fens);
  EXPECT_EQ(fewer.fens, std::vector<std::string>(first.fens.begin(), first.fens.begin() + 5));
  ASSERT_EQ(other.fens.size(), 12u);
  EXPECT_NE(other.fens, first.fens);
  ASSERT_EQ(huge.fens.size(), 12u);
  EXPECT_NE(huge.fens, first.fens);
  // Nothing else the engine did in between counts: a search, another position.
  HandleUciCommand(InputLine{"position startpos moves e2e4 e7e5", false, MonotonicNow(), MicrosecondClock()});
  ConsoleRedirectForTest("");
  HandleUciCommand(InputLine{"go depth 5", false, MonotonicNow(), MicrosecondClock()});
  ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  EXPECT_EQ(Genfens("12 seed 42 book None").fens, first.fens);
}

TEST(Genfens, StartsFromTheBooksFenAndEpdLines) {
  // One FEN with its counters, one EPD line with operations, a comment and a blank line.
  const TempFile book(
      "# two openings\n"
      "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1\n"
      "\n"
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - id \"open\"; c0 \"x\";\n");
  const Result result = Genfens("16 seed 5 book " + book.path);
  ASSERT_TRUE(result.ok) << result.fault;
  ASSERT_EQ(result.fens.size(), 16u);
  ExpectDistinctLegalBalanced(result.fens);
  // A few plies from a book position: the d-pawn on d4 or the knights of the
  // second line, and never the start position's full set of pawns.
  int fromFirst = 0;
  int fromSecond = 0;
  for (const std::string& fen : result.fens) {
    const std::string placement = fen.substr(0, fen.find(' '));
    if (placement.find("3P4") != std::string::npos || placement.find("PPP1PPPP") != std::string::npos) ++fromFirst;
    if (placement.find("2n") != std::string::npos || placement.find("5N2") != std::string::npos) ++fromSecond;
    EXPECT_EQ(placement.find("PPPPPPPP"), std::string::npos) << fen;
  }
  EXPECT_GT(fromFirst, 0);
  EXPECT_GT(fromSecond, 0);
}

// The words after "genfens" and the one line that refuses them.
struct RefusalCase {
  std::string arguments;
  std::string fault;
};

TEST(Genfens, RefusesBadArgumentsWithOneLine) {
  const TempFile badBook("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nnot a position\n");
  const TempFile emptyBook("# nothing\n\n");
  const RefusalCase cases[] = {
      {"", "genfens: expected a count from 1 to 100000, as in \"genfens 10 seed 1 book None\""},
      {"0 seed 1 book None", "genfens: expected a count from 1 to 100000, as in \"genfens 10 seed 1 book None\""},
      {"x seed 1 book None", "genfens: expected a count from 1 to 100000, as in \"genfens 10 seed 1 book None\""},
      {"100001 seed 1 book None", "genfens: expected a count from 1 to 100000, as in \"genfens 10 seed 1 book None\""},
      {"5 book None", "genfens: the seed is missing, as in \"genfens 10 seed 1 book None\""},
      {"5 seed", "genfens: the seed is missing, as in \"genfens 10 seed 1 book None\""},
      {"5 seed -1 book None", "genfens: the seed must be a whole number from 0 to 18446744073709551615, not -1"},
      {"5 seed 18446744073709551616 book None",
       "genfens: the seed must be a whole number from 0 to 18446744073709551615, not 18446744073709551616"},
      {"5 seed 1 book /nonexistent/book.epd", "genfens: cannot read the book /nonexistent/book.epd"},
      {"5 seed 1 book " + badBook.path, "genfens: the book " + badBook.path + " line 2 is no FEN or EPD"},
      {"5 seed 1 book " + emptyBook.path, "genfens: the book " + emptyBook.path + " holds no position"},
  };
  for (const RefusalCase& c : cases) {
    const Result result = Genfens(c.arguments);
    EXPECT_FALSE(result.ok) << c.arguments;
    EXPECT_EQ(result.fault, c.fault) << c.arguments;
    EXPECT_TRUE(result.fens.empty() && result.other.empty()) << c.arguments;
  }
  // Two bare kings have too few positions two or three plies away: the engine says so, not hangs.
  const TempFile kings("8/8/8/8/8/8/8/K6k w - - 0 1\n");
  const Result few = Genfens("500 seed 1 book " + kings.path);
  EXPECT_FALSE(few.ok);
  EXPECT_EQ(few.fault.rfind("genfens: found only ", 0), 0u) << few.fault;
}

}  // namespace
