// The real quenlark driven through a pipe: what a user sees, byte for byte where it is fixed.
#include <gtest/gtest.h>

#include <regex>
#include <string>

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
  // The book answers at once: score 0, no thinking output on the line, which follows the
  // redrawn board directly.
  std::regex bookMove("\x1b\\[0m    1\\. (Nf3|c4|d4|e4) {40,50}\\(Score:  0    0\\.[0-9]{2} s\\)\n");
  EXPECT_TRUE(std::regex_search(run.output.substr(swapped), bookMove)) << run.output.substr(swapped, 400);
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
  std::smatch human;
  ASSERT_TRUE(std::regex_search(run.output, human, std::regex("\n(    1\\. a3 +)\\(Score: (-?| )[0-9]+  [ 0-9]{3}\\.[0-9] s\\)\n")));
  EXPECT_EQ(human[1].length(), 50);
  std::smatch computer;
  ASSERT_TRUE(std::regex_search(run.output, computer,
                                std::regex("\n(    1\\.\\.\\.  [A-Za-z][a-z0-9+=]* +)\\(Score: (-?| )[0-9]+  [ 0-9]{3}\\.[0-9]{2} s\\)\n")));
  EXPECT_EQ(computer[1].length(), 50);
}

TEST(GameProgram, AFullGameEndsInCheckmate) {
  // Out of the book from the first move, level 2 answers deterministically.
  ProgramRun run = RunProgram(kProgram, "L2\nNc3\nNa4\nf4\ng4\n", 60);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  std::string moves;
  // A move line follows a line break or, right after a swap, the redrawn board's last reset.
  std::regex moveLine("(?:\n|\x1b\\[0m)    ([0-9]+\\.(?: |\\.\\.  )[^ ]+) ");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), moveLine); it != std::sregex_iterator(); ++it) {
    moves += (*it)[1].str() + " ";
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
