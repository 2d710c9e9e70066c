// The real quenlark driven through a pipe: what a user sees, byte for byte where it is fixed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Board.h"
#include "Console.h"
#include "Display.h"
#include "Fen.h"
#include "Legal.h"
#include "MoveGen.h"
#include "ProgramRun.h"
#include "San.h"
#include "Settings.h"
#include "Startup.h"

namespace {

const char kProgram[] = "./quenlark";
const char kPrompt[] = "Enter move or command: ";
const char kBookMissing[] = "Openings book \"book_big.qbk\" not found. Using small internal book.\n";

// What the program shows before the first prompt, built from the pieces whose bytes
// their own tests pin down.
std::string ExpectedFirstScreen() {
  ConsoleRedirectForTest("");
  ConsoleGreetUser();
  ConsolePrint(kBookMissing);
  int saved = gLevel;
  gLevel = 15;
  DisplayHelp();
  gLevel = saved;
  GameBoard start;
  FenError error;
  EXPECT_TRUE(ReadFEN(kStandardStartFEN, start, error));
  DisplayBoard(start, 1, NoSquare, NoSquare);
  Move moves[kMaxMoves];
  int count = LegalMoves(start, moves);
  ListMoves(moves, count, start);
  ConsolePrint(kPrompt);
  std::string screen = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  return screen;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The output's lines, each without a leading attribute reset (the board's last line
// ends with one, so a line printed right after the board starts behind it).
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (line.rfind("\x1b[0m", 0) == 0) line.erase(0, 4);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A move line: "    N. SAN" (White) or "    N...  SAN" (Black). Returns "N. SAN" or
// "N...  SAN", or "" for any other line.
std::string MoveOfLine(const std::string& line) {
  if (line.rfind("    ", 0) != 0 || line.size() < 5 || line[4] < '1' || line[4] > '9') return "";
  size_t dot = line.find('.', 4);
  if (dot == std::string::npos || line.find_first_not_of("0123456789", 4) != dot) return "";
  size_t san = line.compare(dot, 4, "... ") == 0 ? dot + 5 : dot + 2;
  if (san >= line.size() || line[san] == ' ') return "";
  size_t end = line.find(' ', san);
  return line.substr(4, (end == std::string::npos ? line.size() : end) - 4);
}

// True when the line's score part starts in column 50 and reads
// "(Score: " number text "  " time picture " s)" with `decimals` decimals.
bool HasScoreInColumn50(const std::string& line, int decimals) {
  if (line.find("(Score: ") != 50) return false;
  std::string tail = line.substr(58);
  size_t digits = tail.find_first_not_of("0123456789", 1);
  if (tail.empty() || (tail[0] != ' ' && tail[0] != '-') || digits == 1 || digits == std::string::npos) return false;
  std::string time = tail.substr(digits);
  std::string picture = time.substr(2, 4 + decimals);
  return time.rfind("  ", 0) == 0 && time.size() == static_cast<size_t>(2 + 4 + decimals + 3) && time.substr(6 + decimals) == " s)" &&
         picture[3] == '.' && picture.find_first_not_of(" 0123456789.") == std::string::npos;
}

TEST(GameProgram, FirstScreenThenEndOfInputEndsWithStatusZero) {
  ProgramRun run = RunProgram(kProgram, "", 30);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, ExpectedFirstScreen() + "\n");
}

TEST(GameProgram, QuitEndsTheGameWithItsFarewell) {
  ProgramRun run = RunProgram(kProgram, "e4\nq\n", 60);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  const std::string farewell = std::string(kPrompt) + "For a new game, re-run Quenlark.command.\n";
  ASSERT_GE(run.output.size(), farewell.size());
  EXPECT_EQ(run.output.substr(run.output.size() - farewell.size()), farewell);
  EXPECT_NE(run.output.find("    1. e4"), std::string::npos);
}

TEST(GameProgram, SwapBeforeTheFirstMoveLetsTheComputerOpenFromTheBook) {
  ProgramRun run = RunProgram(kProgram, "s\nq\n", 60);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  size_t swapped = run.output.find(std::string(kPrompt) + "Swapped sides\n");
  ASSERT_NE(swapped, std::string::npos);
  // The book answers at once: score 0, no thinking output on the line.
  std::vector<std::string> lines = Lines(run.output.substr(swapped));
  std::string bookLine;
  for (const std::string& line : lines)
    if (!MoveOfLine(line).empty()) bookLine = bookLine.empty() ? line : bookLine;
  std::string move = MoveOfLine(bookLine);
  EXPECT_TRUE(move == "1. Nf3" || move == "1. c4" || move == "1. d4" || move == "1. e4") << bookLine;
  EXPECT_TRUE(HasScoreInColumn50(bookLine, 2)) << bookLine;
  EXPECT_EQ(bookLine.substr(50, 16), "(Score:  0    0.") << bookLine;
  // After the swap the board is drawn from Black's side.
  EXPECT_NE(run.output.find("      h   g   f   e   d   c   b   a", swapped), std::string::npos);
}

TEST(GameProgram, SideToMoveLinesFromLevelSeventeen) {
  ProgramRun run = RunProgram(kProgram, "L17\ne4\nq\n", 120);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  size_t levelSet = run.output.find("Level set to 17\n");
  ASSERT_NE(levelSet, std::string::npos);
  std::string after = run.output.substr(levelSet);
  size_t black = after.find("   Black to move\n");
  size_t white = after.find("   White to move\n");
  ASSERT_NE(black, std::string::npos);
  ASSERT_NE(white, std::string::npos);
  EXPECT_LT(black, white);
  EXPECT_EQ(run.output.find("   White to move\n"), levelSet + after.find("   White to move\n"))
      << "no side-to-move line before the level was raised";
}

TEST(GameProgram, HumanAndComputerMoveLinesArePaddedWithTheirTimeFormats) {
  // 1. a3 leaves the book, so the level-2 computer searches and its line shows two decimals.
  ProgramRun run = RunProgram(kProgram, "L2\na3\nq\n", 60);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  std::string human, computer;
  for (const std::string& line : Lines(run.output)) {
    if (MoveOfLine(line) == "1. a3") human = line;
    if (MoveOfLine(line).rfind("1...  ", 0) == 0) computer = line;
  }
  EXPECT_TRUE(HasScoreInColumn50(human, 1)) << human;
  EXPECT_TRUE(HasScoreInColumn50(computer, 2)) << computer;
}

TEST(GameProgram, AFullGameEndsInCheckmate) {
  // Out of the book from the first move, level 2 answers deterministically.
  ProgramRun run = RunProgram(kProgram, "L2\nNc3\nNa4\nf4\ng4\n", 60);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  std::string moves;
  for (const std::string& line : Lines(run.output)) {
    if (!MoveOfLine(line).empty()) moves += MoveOfLine(line) + " ";
  }
  EXPECT_EQ(moves, "1. Nc3 1...  c5 2. Na4 2...  e5 3. f4 3...  exf4 4. g4 4...  Qh4++ ");
  const std::string end = "\x1b[37m      a   b   c   d   e   f   g   h\n\x1b[0m\n  Checkmate\n\n";
  ASSERT_GE(run.output.size(), end.size());
  EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
}

TEST(GameProgram, InvalidEntriesAskAgain) {
  ProgramRun run = RunProgram(kProgram, "\nxyz\n" + std::string(300, 'e') + "\nq\n", 30);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(Count(run.output, std::string(kPrompt) + "Invalid\n"), 3u);
}

}  // namespace
