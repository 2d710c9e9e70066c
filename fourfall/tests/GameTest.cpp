// Whole games through the loop the program runs, with scripted input and the
// captured output compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "Board.h"
#include "ComputerMove.h"
#include "Console.h"
#include "FourfallTestSupport.h"
#include "Game.h"
#include "HashTable.h"

namespace {

const std::string kPrompt = "Column (1 to 7) in which to drop: ";
const std::string kTitle = "\nFourfall\nYour symbol is 'X'\n\n";

std::string Board(const char* r5, const char* r4, const char* r3, const char* r2, const char* r1,
                  const char* r0) {
  const char* const rows[6] = {r5, r4, r3, r2, r1, r0};
  return BoardText(rows);
}

const std::string kEmptyBoard = Board(".......", ".......", ".......", ".......", ".......", ".......");

class FourfallGameTest : public ::testing::Test {
 protected:
  void TearDown() override { ConsoleRestoreStandardStreams(); }

  // A game already under way: the drops so far, the human's first.
  static FourfallGame GameFrom(const char* drops) {
    FourfallGame game;
    StartFourfallGame(game);
    EXPECT_TRUE(PlayColumns(drops, game.human, game.computer, game.key));
    return game;
  }
};

TEST_F(FourfallGameTest, EndOfInputAtTheFirstQuestionEndsWithoutAResult) {
  ConsoleRedirectForTest("");
  EXPECT_EQ(PlayFourfall(), 0);
  EXPECT_EQ(ConsoleTakeOutput(), kTitle + kEmptyBoard + "\n" + kPrompt + "\n");
}

TEST_F(FourfallGameTest, InvalidEntriesAreAnsweredAndAskedAgain) {
  ConsoleRedirectForTest("0\n8\n-1\n\nabc\n99999999999\n" + std::string(256, '4') + "\n");
  EXPECT_EQ(PlayFourfall(), 0);
  std::string expected = kTitle + kEmptyBoard + "\n";
  for (int i = 0; i < 7; ++i) expected += kPrompt + "Invalid\n";
  EXPECT_EQ(ConsoleTakeOutput(), expected + kPrompt + "\n");
}

TEST_F(FourfallGameTest, FirstMoveAndTheComputersAnswer) {
  ConsoleRedirectForTest("  3\n");
  EXPECT_EQ(PlayFourfall(), 0);
  std::string output = ConsoleTakeOutput();

  // The computer's answer as the engine gives it for the same position and depth.
  FourfallGame game = GameFrom("3");
  uint8_t move;
  int64_t score = GetComputerMove(game.computer, game.human, game.key, 12, move);
  ASSERT_NE(move, kNoMove);
  std::string row0 = "..X....";
  std::string row1 = ".......";
  (move < 8 ? row0 : row1)[move & 7] = 'O';

  EXPECT_EQ(output, kTitle + kEmptyBoard + "\n" + kPrompt +
                        Board(".......", ".......", ".......", ".......", ".......", "..X....") +
                        "\nPlayer O...\b\b\b chooses column" + NumberText((move & 7) + 1) +
                        "     (score: " + NumberText(score) + ")\n" +
                        Board(".......", ".......", ".......", ".......", row1.c_str(), row0.c_str()) + "\n" +
                        kPrompt + "\n");
}

TEST_F(FourfallGameTest, HumanWinShowsTheBoardOnceMoreAndTheComputerDoesNotMove) {
  FourfallGame game = GameFrom("112233");
  ConsoleRedirectForTest("4\n");
  PlayTurns(game);
  EXPECT_EQ(ConsoleTakeOutput(), "\n" + kPrompt +
                                     Board(".......", ".......", ".......", ".......", "OOO....", "XXXX...") +
                                     "\nPlayer X wins the game\n");
  EXPECT_EQ(game.computer, Cells({8, 9, 10}));
}

TEST_F(FourfallGameTest, ComputerWinIsAnnouncedWithScore999) {
  // O holds 3, 4, 5; X has blocked cell 6 but not cell 2.
  FourfallGame game = GameFrom("142576");
  ConsoleRedirectForTest("x\n1\n");
  PlayTurns(game);
  EXPECT_EQ(ConsoleTakeOutput(), "\n" + kPrompt + "Invalid\n" + kPrompt +
                                     Board(".......", ".......", ".......", ".......", "X......", "XX.OOOX") +
                                     "\nPlayer O...\b\b\b chooses column 3     (score:  999)\n" +
                                     Board(".......", ".......", ".......", ".......", "X......", "XXOOOOX") +
                                     "\nPlayer O wins the game\n");
}

TEST_F(FourfallGameTest, FullBoardEndsDrawn) {
  // Forty drops of a game that fills the board without four in a row; columns 1 and
  // 6 have one cell left each.
  FourfallGame game = GameFrom("1567737314134765344723735222644221561655");
  ConsoleRedirectForTest("4\n6\n");
  PlayTurns(game);
  EXPECT_EQ(ConsoleTakeOutput(), "\n" + kPrompt + "Column 4 is full\n" + kPrompt +
                                     Board(".XOXOXX", "XOOOXOO", "OOXXXOO", "XXOOXXX", "XOOXOXX", "XXOOOXO") +
                                     "\nPlayer O...\b\b\b chooses column 1     (score:  0)\n" +
                                     Board("OXOXOXX", "XOOOXOO", "OOXXXOO", "XXOOXXX", "XOOXOXX", "XXOOOXO") +
                                     "\n\nDrawn\n");
}

TEST_F(FourfallGameTest, WholeGameFromTheStartUntilTheComputerWins) {
  // The human drops into the leftmost column with room, whatever happens.
  std::string script;
  for (int i = 0; i < 21; ++i) script += "1\n2\n3\n4\n5\n6\n7\n";
  ConsoleRedirectForTest(script);
  EXPECT_EQ(PlayFourfall(), 0);
  std::string output = ConsoleTakeOutput();

  const std::string ending = "\nPlayer O wins the game\n";
  ASSERT_GE(output.size(), ending.size());
  EXPECT_EQ(output.substr(output.size() - ending.size()), ending);
  EXPECT_EQ(output.find("Player X wins"), std::string::npos);
  EXPECT_EQ(output.find("Drawn"), std::string::npos);
  size_t last = output.rfind("\b\b\b chooses column");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(output.substr(last + 20, 19), "     (score:  999)\n");
  EXPECT_EQ(output.compare(0, kTitle.size() + kEmptyBoard.size(), kTitle + kEmptyBoard), 0);
}

// The computer's answers in the order given, as "column:score" separated by spaces.
std::string ComputerAnswers(const std::string& output) {
  const std::string chooses = " chooses column";
  const std::string score = "     (score: ";
  std::string answers;
  for (size_t at = output.find(chooses); at != std::string::npos; at = output.find(chooses, at + 1)) {
    size_t column = at + chooses.size();
    size_t scoreAt = output.find(score, column);
    size_t end = output.find(')', scoreAt);
    if (scoreAt == std::string::npos || end == std::string::npos) return answers + " (cut short)";
    if (!answers.empty()) answers += ' ';
    answers += std::to_string(std::stoi(output.substr(column, scoreAt - column))) + ":" +
               std::to_string(std::stoi(output.substr(scoreAt + score.size(), end - scoreAt - score.size())));
  }
  return answers;
}

TEST_F(FourfallGameTest, WholeGameKeepsTheHashTableAcrossTheComputersMoves) {
  // A human who looks ten moves ahead beats the computer here. The table is cleared
  // once, at the start: entries from earlier moves steer later searches, so clearing
  // it before each move plays this game differently from the fifth answer on.
  std::string script;
  for (char column : std::string("4443222566655577713")) script += std::string(1, column) + "\n";
  ConsoleRedirectForTest(script);
  EXPECT_EQ(PlayFourfall(), 0);
  std::string output = ConsoleTakeOutput();
  EXPECT_EQ(ComputerAnswers(output),
            "4:1 4:0 4:1 2:1 3:1 2:1 2:0 6:0 6:0 6:-1 1:-1 5:-986 5:-988 7:-990 7:-992 7:-994 1:-996 1:-998");
  EXPECT_EQ(output.find("Invalid"), std::string::npos);
  EXPECT_EQ(output.find("is full"), std::string::npos);
  const std::string ending = "\nPlayer X wins the game\n";
  ASSERT_GE(output.size(), ending.size());
  EXPECT_EQ(output.substr(output.size() - ending.size()), ending);
}

}  // namespace
