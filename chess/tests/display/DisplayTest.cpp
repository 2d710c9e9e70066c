/*
 * Checks what the console prints, byte for byte, against expected text assembled from string
 * macros. The fixture diverts the console before a test; the test calls a display function, takes
 * the captured text and compares it, so colours, spacing and line ends count as much as words.
 * Board tests cover both viewpoints and the last-move marks, and single cells are also checked
 * directly. The skill level is a global that tests change, so the fixture puts it back. A separate
 * test at the end looks at the launcher on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "Console.h"
#include "Display.h"
#include "Fen.h"
#include "Settings.h"
#include "TestPositions.h"

namespace {


// Escape sequences and cells written out by hand.
#define BOLD "\x1b[1m"
#define RESET "\x1b[0m"
#define GREY "\x1b[37m"
#define RED "\x1b[31m"
#define BORDER "    +---+---+---+---+---+---+---+---+\n"
// The label is grey, then code 30 turns the foreground black for the bars and cells that follow.
// #n makes text of the argument, so RANK(8) gives " 8  ".
#define RANK(n) GREY " " #n "  \x1b[30m"
// Draws only the bar on its left; ROW_END supplies the last one. The symbol must be a string
// literal, since the parts join by literal concatenation.
#define CELL(symbol) "|" BOLD " " symbol " " RESET
#define DOT CELL("\xc2\xb7")
#define BLANK CELL(" ")
#define ROW_END "|\n" BORDER

// UTF-8 bytes of the chess symbols U+2654 to U+265F, White's six and then Black's. Keep them as
// separate literals: a hex escape takes in any hex digits that follow it within the same literal.
#define WK "\xe2\x99\x94"
#define WQ "\xe2\x99\x95"
#define WR "\xe2\x99\x96"
#define WB "\xe2\x99\x97"
#define WN "\xe2\x99\x98"
#define WP "\xe2\x99\x99"
#define BK "\xe2\x99\x9a"
#define BQ "\xe2\x99\x9b"
#define BR "\xe2\x99\x9c"
#define BB "\xe2\x99\x9d"
#define BN "\xe2\x99\x9e"
#define BP "\xe2\x99\x9f"

#define PAWNS(p) CELL(p) CELL(p) CELL(p) CELL(p) CELL(p) CELL(p) CELL(p) CELL(p)
// Empty dark squares carry the dot. Seen from White's side, a3 is dark and starts with a dot,
// while a4 is light and starts blank.
#define DOT_FIRST DOT BLANK DOT BLANK DOT BLANK DOT BLANK
#define BLANK_FIRST BLANK DOT BLANK DOT BLANK DOT BLANK DOT

// The start position from White's side down to the fourth rank, which no first move of White's changes.
#define WHITE_SIDE_RANKS_8_TO_4                                                              \
  BORDER                                                                                     \
  RANK(8) CELL(BR) CELL(BN) CELL(BB) CELL(BQ) CELL(BK) CELL(BB) CELL(BN) CELL(BR) ROW_END    \
  RANK(7) PAWNS(BP) ROW_END                                                                  \
  RANK(6) BLANK_FIRST ROW_END                                                                \
  RANK(5) DOT_FIRST ROW_END                                                                  \
  RANK(4) BLANK_FIRST ROW_END
#define WHITE_SIDE_FILES GREY "      a   b   c   d   e   f   g   h\n" RESET

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleRedirectForTest(""); }
  // Runs after a failed assertion too, so a changed level or a diverted stream does not reach the
  // next test.
  void TearDown() override {
    ConsoleRestoreStandardStreams();
    gLevel = 15;
  }
};

TEST_F(DisplayTest, Greeting) {
  ConsoleGreetUser();
  EXPECT_EQ(ConsoleTakeOutput(),
            "\x1b[1m\nQuenlark 1.4   [compiled 32-bit; console version]\n\x1b[0m"
            "If chessboard display is garbled, set Console.app Preferences > Advanced > Character encoding: "
            "Unicode(UTF-8). Alternatively you can rebuild Quenlark with  _terminalIsUTF8Aware = 0  to display a "
            "plain ASCII board.\n");
}

// `level` brings its own leading space, because the text before it ends at "is".
std::string HelpText(const char* level) {
  return std::string(
             "\x1b[1m\nMove entry:\n\x1b[0m"
             "Enter a move in Standard Algebraic Notation. Legal moves are listed below the board display. "
             "Entry is case-insensitive except for the special instances Bx... and bx... when both are legal "
             "captures of the same piece. The check symbol '+' and pawn promotion symbol '=' are optional.\n\n"
             "\x1b[1mStopping the search:\n\x1b[0m"
             "When Quenlark is thinking, you can press the <esc> key to force immediate play of the best move "
             "found so far.\n\n"
             "\x1b[1mCommands:\n\x1b[0m"
             "  L <number>     Set the skill level (0--24). Current level is") +
         level +
         ".\n"
         "  S              Swap sides.\n"
         "  F              Show current position in Forsythe-Edwards notation.\n"
         "  H or ?         Display this help.\n"
         "  Q              Quit. For a new game, re-run Quenlark.command.\n"
         "\n";
}

TEST_F(DisplayTest, HelpShowsTheCurrentLevel) {
  const struct {
    int level;
    const char* shown;
  } cases[] = {{15, " 15"}, {3, " 3"}, {24, " 24"}};
  // One and two digits: the number follows a single space, with no padding to a fixed width.
  for (const auto& c : cases) {
    gLevel = c.level;
    DisplayHelp();
    EXPECT_EQ(ConsoleTakeOutput(), HelpText(c.shown)) << c.level;
  }
}

TEST_F(DisplayTest, StartBoardFromWhitesSide) {
  const char* expected =
      WHITE_SIDE_RANKS_8_TO_4
      RANK(3) DOT_FIRST ROW_END
      RANK(2) PAWNS(WP) ROW_END
      RANK(1) CELL(WR) CELL(WN) CELL(WB) CELL(WQ) CELL(WK) CELL(WB) CELL(WN) CELL(WR) ROW_END
      WHITE_SIDE_FILES;
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  // Squares run from 0 to 63, so 64 for both ends of the last move marks nothing.
  DisplayBoard(board, 1, 64, 64);
  EXPECT_EQ(ConsoleTakeOutput(), expected);
  DisplayBoard(board, 0, 64, 64);  // any mode but 2 is White's side
  // Taking the output also empties it; otherwise this would compare two boards with one.
  EXPECT_EQ(ConsoleTakeOutput(), expected);
  // The drawing ends with a newline and then a reset sequence, which must not count as printed
  // columns.
  EXPECT_EQ(ConsoleColumn(), 0);
}

// Turned round, the files run from h to a, so the king comes before the queen. h3 is light, so
// rank 3 now starts blank.
TEST_F(DisplayTest, StartBoardFromBlacksSide) {
  const char* expected =
      BORDER
      RANK(1) CELL(WR) CELL(WN) CELL(WB) CELL(WK) CELL(WQ) CELL(WB) CELL(WN) CELL(WR) ROW_END
      RANK(2) PAWNS(WP) ROW_END
      RANK(3) BLANK_FIRST ROW_END
      RANK(4) DOT_FIRST ROW_END
      RANK(5) BLANK_FIRST ROW_END
      RANK(6) DOT_FIRST ROW_END
      RANK(7) PAWNS(BP) ROW_END
      RANK(8) CELL(BR) CELL(BN) CELL(BB) CELL(BK) CELL(BQ) CELL(BB) CELL(BN) CELL(BR) ROW_END
      GREY "      h   g   f   e   d   c   b   a\n" RESET;
  DisplayBoard(BoardFromFEN(kStandardStartFEN), 2, 64, 64);
  EXPECT_EQ(ConsoleTakeOutput(), expected);
}

// The move is g1 (6) to f3 (21). The knight shows in red where it landed and again in grey on g1,
// although that square is now empty in the record.
TEST_F(DisplayTest, LastMoveMarkedAfterNf3) {
  const char* expected =
      WHITE_SIDE_RANKS_8_TO_4
      RANK(3) DOT BLANK DOT BLANK DOT "|" RED BOLD " " WN " " RESET DOT BLANK ROW_END
      RANK(2) PAWNS(WP) ROW_END
      RANK(1) CELL(WR) CELL(WN) CELL(WB) CELL(WQ) CELL(WK) CELL(WB) "|" GREY BOLD " " WN " " RESET CELL(WR)
      ROW_END
      WHITE_SIDE_FILES;
  // Drawn as the game does, before the move is handed to Black, and after.
  GameBoard board = BoardFromFEN("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1");
  DisplayBoard(board, 1, 6, 21);
  EXPECT_EQ(ConsoleTakeOutput(), expected);
  SwapSides(board);
  DisplayBoard(board, 1, 6, 21);
  EXPECT_EQ(ConsoleTakeOutput(), expected);
}

// A man shows whatever the shade and dots say. An empty square shows the dot only when both are 1,
// and the shade comes from the argument: square 0 is tried with either value.
TEST_F(DisplayTest, CellsBySideColourShadeAndDots) {
  GameBoard board = BoardFromFEN("4k3/8/8/8/8/8/8/4K2q w - - 0 1");
  struct Case {
    int square;
    int shade;
    int dots;
    const char* cell;
  };
  const Case cases[] = {
      {4, 0, 1, " " WK " "}, {60, 1, 1, " " BK " "}, {7, 0, 0, " " BQ " "},
      {0, 1, 1, " \xc2\xb7 "}, {0, 1, 0, "   "},    {0, 0, 1, "   "}, {1, 0, 0, "   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PieceSymbolUTF8(c.square, c.shade, c.dots, board), c.cell) << c.square;
  }
  // Symbols must follow the colour of the men, not which side is to move.
  SwapSides(board);
  EXPECT_EQ(PieceSymbolUTF8(4, 0, 1, board), " " WK " ");
  EXPECT_EQ(PieceSymbolUTF8(7, 0, 1, board), " " BQ " ");
}

TEST_F(DisplayTest, StartingSettings) {
  EXPECT_EQ(gLevel, 15);
  EXPECT_EQ(gPlayMode, 1);
}

}  // namespace

namespace {

// The messages name the launcher: it must sit, executable, beside the program (the tests'
// working folder is the build folder).
TEST(Launcher, SitsBesideTheProgramAndIsExecutable) {
  struct stat info;
  // The relative path depends on the working folder. A failed stat stops the test here, since
  // `info` would hold nothing to check.
  ASSERT_EQ(stat("Quenlark.command", &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // Tests the owner's execute bit only.
  EXPECT_TRUE(info.st_mode & S_IXUSR);
}

}  // namespace
