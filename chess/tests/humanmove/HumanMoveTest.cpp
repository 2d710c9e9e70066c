/*
 * Feeds scripted lines to GetHumanMove through a redirected console and checks what it returns,
 * which move it fills in and the exact text it prints. Most tests go through RunTurn, which first
 * captures the move list on its own, then plays one turn and cuts that list off the front of the
 * output. The expected text is therefore just prompts and answers, and the typed input is not
 * echoed in it. The commands change the globals gLevel and gPlayMode, so the fixture sets both
 * before each test. Redirecting, taking the output and restoring the streams must happen in that
 * order, and one capture has to end before the next begins.
 */
#include <gtest/gtest.h>

#include <string>

#include "Console.h"
#include "Display.h"
#include "Fen.h"
#include "HumanMove.h"
#include "Legal.h"
#include "MoveGen.h"
#include "San.h"
#include "Settings.h"
#include "Startup.h"
#include "TestPositions.h"

namespace {

constexpr char kPrompt[] = "Enter move or command: ";
constexpr char kAgain[] = "Enter move again (case sensitive): ";
// The notice names both captures without a check mark, even in positions where one of them gives
// check. It ends its own line, so kAgain follows directly on the next.
constexpr char kNotice[] = "Bxc6 and bxc6 differ only in the case of the first character.\n";
// Bishop on g2 and pawn on b5 can both take on c6; neither gives check.
constexpr char kNoCheck[] = "7k/8/2n5/1P6/8/8/6B1/4K3 w - - 0 1";
// Bxc6 checks the king on e8, bxc6 does not.
constexpr char kBishopChecks[] = "4k3/8/2n5/1P6/8/8/6B1/4K3 w - - 0 1";
// bxc6 opens the b-file for the rook, Bxc6 does not.
constexpr char kPawnChecks[] = "1k6/8/2n5/1P6/8/8/6B1/1R2K3 w - - 0 1";

// Captures what ListMoves prints for the legal moves of `board`. It redirects the console itself,
// so call it before setting up another redirect, as RunTurn does.
std::string MoveListText(const GameBoard& board) {
  ConsoleRedirectForTest("");
  Move moves[kMaxMoves];
  ListMoves(moves, LegalMoves(board, moves), board);
  std::string text = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  return text;
}

// Takes the expected help from DisplayHelp itself, so rewording the help does not break the tests.
std::string HelpText() {
  ConsoleRedirectForTest("");
  DisplayHelp();
  std::string text = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  return text;
}

struct Turn {
  HumanInput result;
  Move move;
  std::string output;  // after the move list
};

// Plays one turn on `input`. The list is captured before the turn's own redirect, because
// MoveListText restores the standard streams when it is done.
Turn RunTurn(const GameBoard& board, const std::string& input) {
  std::string list = MoveListText(board);
  ConsoleRedirectForTest(input);
  Turn turn{HumanInput::Move, Move{0, 0, 0, 0}, ""};
  turn.result = GetHumanMove(board, turn.move);
  std::string output = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  EXPECT_EQ(output.substr(0, list.size()), list) << "the legal moves are listed first";
  // substr throws when its start lies past the end, so output shorter than the list is kept whole
  // and shows up in the failure message.
  turn.output = output.size() >= list.size() ? output.substr(list.size()) : output;
  return turn;
}

// Tests here change the level and the play mode, which are globals; without this reset a result
// would depend on which test ran before.
class HumanMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLevel = 15;
    gPlayMode = 1;
  }
};

// Holds bare pointers, so a string whose c_str() goes in here must outlive the table.
struct CommandCase {
  const char* input;
  const char* output;  // everything after the move list
  int level;           // gLevel afterwards
};

// A level command does not end the turn: the prompt comes back, and the input running out then
// gives EndOfInput and a line break. Text after L that is not a number counts as 0 ("Lx"), while a
// bare "L" is refused and leaves the level alone.
TEST_F(HumanMoveTest, LevelCommandReadsSaturatedDecimal) {
  const std::string p = kPrompt;
  const std::string out = "Value must be 0--24. Current level is 15\n";
  const CommandCase cases[] = {
      {"l 5\n", "Level set to 5\n", 5},
      {"L5\n", "Level set to 5\n", 5},
      {"L05\n", "Level set to 5\n", 5},
      {"  L24  \r\n", "Level set to 24\n", 24},
      {"\tl0\n", "Level set to 0\n", 0},
      {"Lx\n", "Level set to 0\n", 0},
      {"L\n", out.c_str(), 15},
      {"L25\n", out.c_str(), 15},
      {"L-1\n", out.c_str(), 15},
      {"L99999999999\n", out.c_str(), 15},
      {"L-99999999999\n", out.c_str(), 15},
      {"L4294967301\n", out.c_str(), 15},  // would wrap to 5 in 32 bits
  };
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  for (const CommandCase& c : cases) {
    // Earlier cases change the level, and the refusal message quotes it: after "Lx" it would say 0
    // instead of 15.
    gLevel = 15;
    Turn turn = RunTurn(board, c.input);
    EXPECT_EQ(turn.result, HumanInput::EndOfInput) << c.input;
    EXPECT_EQ(turn.output, p + c.output + p + "\n") << c.input;
    EXPECT_EQ(gLevel, c.level) << c.input;
  }
}

TEST_F(HumanMoveTest, OutOfRangeMessageShowsCurrentLevel) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  Turn turn = RunTurn(board, "L7\nL30\n");
  EXPECT_EQ(turn.output, std::string(kPrompt) + "Level set to 7\n" + kPrompt +
                             "Value must be 0--24. Current level is 7\n" + kPrompt + "\n");
  EXPECT_EQ(gLevel, 7);
}

TEST_F(HumanMoveTest, HelpFenAndQuitCommands) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  const std::string p = kPrompt;
  const std::string help = HelpText();
  // With an empty help text the help cases would pass even if the command printed nothing.
  ASSERT_FALSE(help.empty());
  const std::string fen = "FEN: \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"\n";
  const CommandCase cases[] = {
      {"h\n", help.c_str(), 15}, {"H\n", help.c_str(), 15}, {"?\n", help.c_str(), 15},
      {"f\n", fen.c_str(), 15},  {" F \n", fen.c_str(), 15},
  };
  for (const CommandCase& c : cases) {
    Turn turn = RunTurn(board, c.input);
    EXPECT_EQ(turn.result, HumanInput::EndOfInput) << c.input;
    EXPECT_EQ(turn.output, p + c.output + p + "\n") << c.input;
  }
  // In the last input a move follows the quit; the output must still end with the farewell, with
  // no second prompt.
  for (const char* quit : {"q\n", "Q\n", "q\ne4\n"}) {
    Turn turn = RunTurn(board, quit);
    EXPECT_EQ(turn.result, HumanInput::Quit) << quit;
    EXPECT_EQ(turn.output, p + "For a new game, re-run Quenlark.command.\n") << quit;
  }
}

// The swap ends the turn without a move. Only one prompt is printed although "e4" is waiting
// behind the "s". The mode carries over from turn to turn here: 1 becomes 2, then 1 again.
TEST_F(HumanMoveTest, SwapTogglesPlayModeAtOnce) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  Turn turn = RunTurn(board, "s\ne4\n");
  EXPECT_EQ(turn.result, HumanInput::Swap);
  EXPECT_EQ(turn.move.from, NoSquare);
  EXPECT_EQ(turn.output, kPrompt);
  EXPECT_EQ(gPlayMode, 2);
  turn = RunTurn(board, "swap\n");
  EXPECT_EQ(turn.result, HumanInput::Swap);
  EXPECT_EQ(gPlayMode, 1);
  // A mode that is neither 1 nor 2 must become 1, not stay as it is or count on.
  gPlayMode = 7;
  turn = RunTurn(board, "S\n");
  EXPECT_EQ(turn.result, HumanInput::Swap);
  EXPECT_EQ(gPlayMode, 1);
}

// The defaults apply from the right, so a case that gives its own `fen` has to spell out
// `promotion` and `invalidLines` as well.
struct TypedMoveCase {
  const char* input;
  const char* from;
  const char* to;
  int promotion = 0;
  int invalidLines = 0;  // "Invalid" answers before the move
  const char* fen = kStandardStartFEN;
};

struct DialogueCase {
  const char* fen;
  const char* input;
  const char* from;  // nullptr: the turn ends with end of input
  const char* output;
};

// One turn of a TypedMoveCase: the move found, after the given number of "Invalid" answers.
void ExpectMove(const TypedMoveCase& c) {
  GameBoard board = BoardFromFEN(c.fen);
  Turn turn = RunTurn(board, c.input);
  // A failed ASSERT leaves only this helper; the calling loop goes on with its next case.
  ASSERT_EQ(turn.result, HumanInput::Move) << c.input;
  EXPECT_EQ(turn.move.from, Sq(c.from)) << c.input;
  EXPECT_EQ(turn.move.to, Sq(c.to)) << c.input;
  EXPECT_EQ(turn.move.promotion, c.promotion) << c.input;
  std::string expected;
  // Each refused line costs one prompt and one "Invalid"; the accepted move adds just the last
  // prompt. With invalidLines 4 that makes five prompts in all.
  for (int i = 0; i < c.invalidLines; ++i) expected += std::string(kPrompt) + "Invalid\n";
  EXPECT_EQ(turn.output, expected + kPrompt) << c.input;
}

// One turn of a DialogueCase: a capture on c6 from `from`, or end of input.
void ExpectDialogue(const DialogueCase& c) {
  gLevel = 15;
  GameBoard board = BoardFromFEN(c.fen);
  Turn turn = RunTurn(board, c.input);
  if (c.from) {
    ASSERT_EQ(turn.result, HumanInput::Move) << c.fen << " " << c.input;
    EXPECT_EQ(turn.move.from, Sq(c.from)) << c.fen << " " << c.input;
    EXPECT_EQ(turn.move.to, Sq("c6")) << c.fen << " " << c.input;
  } else {
    EXPECT_EQ(turn.result, HumanInput::EndOfInput) << c.input;
  }
  EXPECT_EQ(turn.output, std::string(c.output)) << c.fen << " " << c.input;
}

TEST_F(HumanMoveTest, AcceptsMovesInAnyCaseWithOptionalMarks) {
  constexpr const char* kPromote = "7k/4P3/8/8/8/8/8/4K3 w - - 0 1";
  // In the last case four lines are refused before e4: the empty one, e5 (no pawn gets there in
  // one move), Qd1 (the queen already stands there) and xyz.
  const TypedMoveCase cases[] = {
      {"NF3\n", "g1", "f3"},
      {"nf3\n", "g1", "f3"},
      {"e4+\n", "e2", "e4"},
      {"f4\n", "f2", "f4"},  // F with more characters is a move
      {"h4\n", "h2", "h4"},
      {"   e4 \r\n", "e2", "e4"},
      {"e4", "e2", "e4"},  // last line without a line break
      {"e8=Q\n", "e7", "e8", Queen, 0, kPromote},
      {"e8Q\n", "e7", "e8", Queen, 0, kPromote},
      {"e8=Q++\n", "e7", "e8", Queen, 0, kPromote},
      {"e8=n\n", "e7", "e8", Knight, 0, kPromote},
      {"\ne5\nQd1\nxyz\ne4\n", "e2", "e4", 0, 4},
  };
  for (const TypedMoveCase& c : cases) ExpectMove(c);
}

// Esc is written \033 here: a hex escape would swallow the letters after it.
TEST_F(HumanMoveTest, StrayEscapesAndArrowKeysNeverSpoilAMove) {
  constexpr const char* kCastle = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
  // What follows the Esc decides how much goes. In "\033OA" the O belongs to an arrow key and
  // vanishes with it, but in "\033O-O" only the Esc goes and the castling stays whole. Arrow keys
  // are dropped, not obeyed: "d\033[D\033[C4" reads as d4. In "\033[1;5CNf3" the key ends at the
  // C, so the N still names the knight.
  const TypedMoveCase cases[] = {
      {"\033O-O\n", "e1", "g1", 0, 0, kCastle},
      {"O-\033O\n", "e1", "g1", 0, 0, kCastle},
      {"\033d4\n", "d2", "d4"},
      {"\033\033d4\n", "d2", "d4"},
      {"\033Nf3\n", "g1", "f3"},
      {"N\033f3\033\n", "g1", "f3"},
      {"\033[A\033[Bd4\n", "d2", "d4"},
      {"d\033[D\033[C4\n", "d2", "d4"},
      {"\033OA\033ODd4\n", "d2", "d4"},
      {"\033[1;5CNf3\n", "g1", "f3"},
      // A line of nothing but keys that send Esc is an empty line.
      {"\033[A\n\033d4\n", "d2", "d4", 0, 1},
  };
  for (const TypedMoveCase& c : cases) ExpectMove(c);
  // In the bishop/pawn dialogue the answer is still read case-sensitively once the Esc is gone.
  const std::string asked = std::string(kPrompt) + kNotice + kAgain;
  const DialogueCase dialogue[] = {
      {kNoCheck, "\033bxc6\n\033Bxc6\n", "g2", asked.c_str()},
      {kNoCheck, "\033[Abxc6\n\033[B\033bxc6\n", "b5", asked.c_str()},
      {kNoCheck, "bx\033OCc6\nB\033[Dxc6\n", "g2", asked.c_str()},
  };
  for (const DialogueCase& c : dialogue) ExpectDialogue(c);
}

// A long line must be used up as a whole: if its tail were read as another entry, a second
// "Invalid" would appear before Nf3. The level staying at 15 shows that its "L5" was not carried
// out either.
TEST_F(HumanMoveTest, EmptyAndTooLongLinesAreOneInvalidEntryEach) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  const std::string p = kPrompt;
  Turn turn = RunTurn(board, "\n   \t\n");
  EXPECT_EQ(turn.output, p + "Invalid\n" + p + "Invalid\n" + p + "\n");
  // A line of 300 characters that would start as a level command.
  turn = RunTurn(board, "L5" + std::string(298, ' ') + "\nNf3\n");
  EXPECT_EQ(turn.result, HumanInput::Move);
  EXPECT_EQ(turn.move.to, Sq("f3"));
  EXPECT_EQ(turn.output, p + "Invalid\n" + p);
  EXPECT_EQ(gLevel, 15);
  // 255 characters still fit: spaces are cleaned off and the move is read.
  turn = RunTurn(board, "e4" + std::string(253, ' ') + "\n");
  EXPECT_EQ(turn.result, HumanInput::Move);
  EXPECT_EQ(turn.output, p);
}

TEST_F(HumanMoveTest, EndOfInputPrintsLineBreak) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  Turn turn = RunTurn(board, "");
  EXPECT_EQ(turn.result, HumanInput::EndOfInput);
  EXPECT_EQ(turn.output, std::string(kPrompt) + "\n");
}

// Black is checkmated: the queen on b7 is guarded by its king and covers a7. RunTurn would strip
// whatever the move list printed, so the console is driven directly here and the whole output
// compared, which proves the list is empty.
TEST_F(HumanMoveTest, NoLegalMoveListsNothingAndAcceptsNoMove) {
  GameBoard board = BoardFromFEN("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
  ConsoleRedirectForTest("Kxb7\nKa7\n");
  Move move;
  EXPECT_EQ(GetHumanMove(board, move), HumanInput::EndOfInput);
  std::string output = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  const std::string p = kPrompt;
  EXPECT_EQ(output, p + "Invalid\n" + p + "Invalid\n" + p + "\n");
}

TEST_F(HumanMoveTest, BishopOrPawnCaptureIsAskedAgainCaseSensitively) {
  const std::string p = kPrompt;
  const std::string again = std::string(kNotice) + kAgain;
  const std::string bothAsked = p + again;
  // BXC6 matches neither spelling, so it is refused and the dialogue falls back to the first
  // prompt. The next bxc6 only raises the question again, and the Bxc6 after it picks the bishop.
  const std::string invalidThenAsked = p + again + "Invalid\n" + p + again;
  // A command works at the second question too, but drops the pending capture. The first Bxc6
  // after L3 is therefore asked about again, although its case is already right, and the second
  // one answers.
  const std::string level = p + again + "Level set to 3\n" + p + again;
  const std::string askedThenEnd = bothAsked + "\n";
  const DialogueCase cases[] = {
      {kNoCheck, "bxc6\nBxc6\n", "g2", bothAsked.c_str()},
      {kNoCheck, "bxc6\nbxc6\n", "b5", bothAsked.c_str()},
      {kNoCheck, "BXC6\nbxc6+\n", "b5", bothAsked.c_str()},
      {kNoCheck, "bxc6\nBXC6\nbxc6\nBxc6\n", "g2", invalidThenAsked.c_str()},
      {kNoCheck, "bxc6\nL3\nBxc6\nBxc6\n", "g2", level.c_str()},
      // Only one of the two captures checks: still asked, notice without the mark.
      {kBishopChecks, "bxc6\nBxc6\n", "g2", bothAsked.c_str()},
      {kBishopChecks, "Bxc6+\nbxc6\n", "b5", bothAsked.c_str()},
      {kPawnChecks, "Bxc6\nBxc6\n", "g2", bothAsked.c_str()},
      {kPawnChecks, "bxc6+\nbxc6\n", "b5", bothAsked.c_str()},
      {kNoCheck, "bxc6\n", nullptr, askedThenEnd.c_str()},
  };
  for (const DialogueCase& c : cases) ExpectDialogue(c);
}

// With no bishop able to take, the capital B is not ambiguous and Bxc6 is played as the pawn's
// capture. Output of a lone prompt shows that no notice was printed.
TEST_F(HumanMoveTest, OtherCapturesOnTheBFileAreNotAsked) {
  // Only the pawn can take on c6 here.
  GameBoard board = BoardFromFEN("7k/8/2n5/1P6/8/8/8/4K3 w - - 0 1");
  Turn turn = RunTurn(board, "Bxc6\n");
  ASSERT_EQ(turn.result, HumanInput::Move);
  EXPECT_EQ(turn.move.from, Sq("b5"));
  EXPECT_EQ(turn.output, kPrompt);
}

}  // namespace
