/*
 * Checks column tracking, padding, number formatting and line reading on redirected streams, and
 * how a fatal stop ends the program. The fixture starts each test with empty input and restores
 * the standard streams afterwards.
 */
#include <gtest/gtest.h>

#include "Console.h"
#include "Fatal.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleRedirectForTest(""); }
  void TearDown() override { ConsoleRestoreStandardStreams(); }
};

TEST_F(ConsoleTest, ColumnCountsVisibleCharactersOnly) {
  ConsolePrint("\x1b[1m\x1b[31mab\x1b[0m");
  EXPECT_EQ(ConsoleColumn(), 2);
  // Two columns so far, plus a space, the three-byte king and a space, make 5.
  ConsolePrint(" \xe2\x99\x94 ");  // a chess king is one character
  EXPECT_EQ(ConsoleColumn(), 5);
  ConsoleNewline();
  EXPECT_EQ(ConsoleColumn(), 0);
  ConsolePrint("abc\b\b\b");
  EXPECT_EQ(ConsoleColumn(), 0);
}

TEST_F(ConsoleTest, PadsToColumnButNeverBack) {
  ConsolePrint("abc");
  ConsolePadToColumn(6);
  ConsolePrint("|");
  ConsolePadToColumn(2);
  ConsolePrint("|");
  EXPECT_EQ(ConsoleTakeOutput(), "abc   ||");
}

TEST_F(ConsoleTest, NumberTextHasSignPlace) {
  EXPECT_EQ(NumberText(35), " 35");
  EXPECT_EQ(NumberText(-35), "-35");
  EXPECT_EQ(NumberText(0), " 0");
  // The lowest 64-bit value is written as a difference because its digits alone overflow long
  // long.
  EXPECT_EQ(NumberText(-9223372036854775807LL - 1), "-9223372036854775808");
}

TEST_F(ConsoleTest, PicturesRoundHalvesAwayFromZeroAndWiden) {
  struct Case { long long thousandths; int decimals; const char* text; };
  // Thousandths round once to the decimals shown: 1235 gives 1.24, -1235 gives -1.24, and 999995
  // carries over to 1000.00, widening the field.
  const Case cases[] = {
      {1234, 2, "  1.23"},  {1235, 2, "  1.24"},   {1234, 1, "  1.2"},   {1250, 1, "  1.3"},
      {1249, 1, "  1.2"},   {0, 2, "  0.00"},      {0, 1, "  0.0"},      {999994, 2, "999.99"},
      {999995, 2, "1000.00"}, {123456789, 1, "123456.8"}, {-1235, 2, " -1.24"}, {9996, 2, " 10.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureText(c.thousandths, c.decimals), c.text) << c.thousandths;
}

TEST_F(ConsoleTest, ReadsLinesAndReportsLongLinesAndEndOfInput) {
  // 255 characters still fit and 256 are too many; the last line has no break yet reads as Ok.
  std::string input = "first\n\n" + std::string(256, 'x') + "\n" + std::string(255, 'y') + "\nlast";
  ConsoleRedirectForTest(input);
  std::string line;
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(line, "");
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::TooLong);
  EXPECT_EQ(line, "");
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(line, std::string(255, 'y'));
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::EndOfInput);
}

TEST(FatalDeathTest, PrintsMessageAndStopLineThenExitsWithOne) {
  // The block runs in a child process, so its exit spares the test run; the pattern is matched
  // against standard error.
  EXPECT_EXIT(
      {
        ConsoleRedirectForTest("");
        FatalStop("Something failed", 33);
      },
      ::testing::ExitedWithCode(1), "^Something failed\nSTOP at line 33\n$");
}
