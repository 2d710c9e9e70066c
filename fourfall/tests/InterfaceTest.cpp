// The board picture, the number reading and the human's choice of column.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Board.h"
#include "Console.h"
#include "FourfallTestSupport.h"
#include "Interface.h"

namespace {

const std::string kPrompt = "Column (1 to 7) in which to drop: ";

class FourfallInterfaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitFourfallTables(); }
  // Runs after every test, also when an ASSERT has left the body early, so redirected streams do
  // not leak into the next test.
  void TearDown() override { ConsoleRestoreStandardStreams(); }
};

TEST_F(FourfallInterfaceTest, PrintBoardShowsTheTopRowFirst) {
  ConsoleRedirectForTest("");
  PrintBoard(0, 0, true);
  EXPECT_EQ(ConsoleTakeOutput(),
            ". . . . . . . \n"
            ". . . . . . . \n"
            ". . . . . . . \n"
            ". . . . . . . \n"
            ". . . . . . . \n"
            ". . . . . . . \n"
            "\n"
            "1 2 3 4 5 6 7\n");

  // The first set prints as X, the second as O. Cell 11 is row 1, column 3, so it shows in the
  // second line from the bottom; 40 and 46 are the ends of the top row. The expected text holds
  // this board alone because taking the output above also emptied it.
  PrintBoard(Cells({0, 6, 11, 46}), Cells({3, 40}), false);
  EXPECT_EQ(ConsoleTakeOutput(),
            "O . . . . . X \n"
            ". . . . . . . \n"
            ". . . . . . . \n"
            ". . . . . . . \n"
            ". . . X . . . \n"
            "X . . O . . X \n");
}

// The column is the low three bits plus one: 11 & 7 is 3, shown as 4.
TEST_F(FourfallInterfaceTest, UIColumnIsTheCellsColumnFromOne) {
  EXPECT_EQ(UIColumnFromMove(0), 1);
  EXPECT_EQ(UIColumnFromMove(11), 4);
  EXPECT_EQ(UIColumnFromMove(46), 7);
}

// Saturation matters because 4294967299 is 2^32 + 3: wrapped to 32 bits it would read as 3, a
// valid column. A minus counts only directly before a digit, a plus not at all, and leading zeros
// do not use up the range.
TEST_F(FourfallInterfaceTest, ReadNumberSkipsBlanksAndSaturates) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"3", 3},
      {"  3", 3},
      {"\t 7", 7},
      {"3abc", 3},
      {"", 0},
      {"abc", 0},
      {"-1", -1},
      {"- 1", 0},
      {"+3", 0},
      {"0003", 3},
      {"12 4", 12},
      {"99999999999", INT_MAX},
      {"4294967299", INT_MAX},
      {"-99999999999", INT_MIN},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"000000000000000000000000000005", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(FourfallInterfaceTest, GetHumanMoveAsksUntilAColumnHasRoom) {
  // 301 characters that begin with a valid column. The whole line must be refused with a single
  // Invalid, and the next read must start at the 2 after it.
  const std::string longLine = "3" + std::string(300, ' ');
  struct Case {
    const char* drops;
    std::string input;
    std::string output;
    // The move is a cell, not a column: with one disc already in column 2, the entry 2 lands on
    // cell 9, which is row 1, column 1.
    uint8_t move;
    int result;
  } cases[] = {
      {"", "  3\n", kPrompt, 2, 0},
      {"", "3abc\n", kPrompt, 2, 0},
      {"", "7", kPrompt, 6, 0},  // a last line without its line break still counts
      {"", "0\n8\n-1\n\nabc\n99999999999\n4294967299\n5\n",
       kPrompt + "Invalid\n" + kPrompt + "Invalid\n" + kPrompt + "Invalid\n" + kPrompt + "Invalid\n" +
           kPrompt + "Invalid\n" + kPrompt + "Invalid\n" + kPrompt + "Invalid\n" + kPrompt,
       4, 0},
      {"", longLine + "\n2\n", kPrompt + "Invalid\n" + kPrompt, 1, 0},  // one entry, not many
      {"444444", "4\n5\n", kPrompt + "Column 4 is full\n" + kPrompt, 4, 0},
      {"4444441111112", "1\n4\n9\n2\n",
       kPrompt + "Column 1 is full\n" + kPrompt + "Column 4 is full\n" + kPrompt + "Invalid\n" + kPrompt, 9,
       0},
      {"112233", "4\n", kPrompt, 3, 999},  // completes the bottom row
      {"", "", kPrompt + "\n", kNoMove, kHumanEndOfInput},
      {"", "0\n", kPrompt + "Invalid\n" + kPrompt + "\n", kNoMove, kHumanEndOfInput},
  };
  for (const Case& c : cases) {
    CellSet first, second;
    uint64_t key;
    ASSERT_TRUE(PlayColumns(c.drops, first, second, key));
    // The human plays first: at an even count of drops it owns the first set.
    ConsoleRedirectForTest(c.input);
    // Starts as a real cell, so the cases that expect kNoMove show that the call writes it.
    uint8_t move = 0;
    int result = GetHumanMove(first, second, move);
    EXPECT_EQ(ConsoleTakeOutput(), c.output) << c.input;
    EXPECT_EQ(move, c.move) << c.input;
    EXPECT_EQ(result, c.result) << c.input;
  }
}

// An entry is waiting in the input, yet the prompt is missing from each expected output: these
// positions are settled before anything is asked. In 17273747 the human holds 0 to 3 and the
// opponent 6, 14, 22, 30; the result is -999, so the opponent's four takes precedence. A full
// board and an illegal position both return 0 and differ only in the message.
TEST_F(FourfallInterfaceTest, GetHumanMoveWithoutAQuestion) {
  struct Case {
    const char* drops;
    std::string output;
    int result;
  } cases[] = {
      {"156773731413476534472373522264422156165561", "", 0},            // a full board
      {"17273747", " GetHumanMove: opponent has already won\n", -999},  // both have four
      {"1727374", "GetHumanMove: illegal position\n", 0},               // only the human has four
  };
  for (const Case& c : cases) {
    CellSet first, second;
    uint64_t key;
    ASSERT_TRUE(PlayColumns(c.drops, first, second, key));
    ConsoleRedirectForTest("4\n");
    uint8_t move = 0;
    EXPECT_EQ(GetHumanMove(first, second, move), c.result) << c.drops;
    EXPECT_EQ(ConsoleTakeOutput(), c.output) << c.drops;
    EXPECT_EQ(move, kNoMove) << c.drops;
  }
}

}  // namespace
