// The real program, started as the user would with its input piped in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct ProgramRun {
  std::string output;
  int status;
};

// Runs the program (tests run in the build folder) with `input` piped to it.
ProgramRun RunProgram(const std::string& input) {
  char inputPath[] = "/tmp/fourfall-input-XXXXXX";
  int fd = mkstemp(inputPath);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fd);

  std::string command = std::string("cat ") + inputPath + " | ./" FOURFALL_PROGRAM_PATH;
  ProgramRun run{"", -1};
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  unlink(inputPath);
  return run;
}

// " N     (score: S)", a line break, then a board of X, O and empty cells with its numbers.
bool IsAnswerAndBoard(const std::string& text) {
  size_t close = text.find(")\n");
  if (close == std::string::npos || text.size() < 20) return false;
  if (text[0] != ' ' || text[1] < '1' || text[1] > '7') return false;
  if (text.compare(2, 13, "     (score: ") != 0) return false;
  std::string score = text.substr(15, close - 15);
  if (score.size() < 2 || (score[0] != ' ' && score[0] != '-')) return false;
  if (score.find_first_not_of("0123456789", 1) != std::string::npos) return false;
  std::string board = text.substr(close + 2);
  if (board.size() != 6 * 15 + 15) return false;
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 7; ++column) {
      char cell = board[row * 15 + column * 2];
      if ((cell != '.' && cell != 'X' && cell != 'O') || board[row * 15 + column * 2 + 1] != ' ')
        return false;
    }
    if (board[row * 15 + 14] != '\n') return false;
  }
  return board.substr(90) == "\n1 2 3 4 5 6 7\n";
}

const std::string kPrompt = "Column (1 to 7) in which to drop: ";
const std::string kStart =
    "\nFourfall\nYour symbol is 'X'\n\n"
    ". . . . . . . \n. . . . . . . \n. . . . . . . \n"
    ". . . . . . . \n. . . . . . . \n. . . . . . . \n"
    "\n1 2 3 4 5 6 7\n\n";

TEST(FourfallProgramTest, PipedGamesEndWithStatusZero) {
  // Entries refused, one accepted, then the input ends during the next question.
  ProgramRun early = RunProgram("0\n  9\nabc\n3abc\n");
  EXPECT_EQ(early.status, 0);
  std::string head = kStart + kPrompt + "Invalid\n" + kPrompt + "Invalid\n" + kPrompt + "Invalid\n" +
                     kPrompt +
                     ". . . . . . . \n. . . . . . . \n. . . . . . . \n"
                     ". . . . . . . \n. . . . . . . \n. . X . . . . \n\n1 2 3 4 5 6 7\n"
                     "\nPlayer O...\b\b\b chooses column";
  ASSERT_EQ(early.output.compare(0, head.size(), head), 0) << early.output;
  std::string rest = early.output.substr(head.size());
  const std::string tail = "\n" + kPrompt + "\n";  // the input ends at the second question
  ASSERT_GE(rest.size(), tail.size());
  EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail);
  rest.resize(rest.size() - tail.size());
  EXPECT_TRUE(IsAnswerAndBoard(rest)) << rest;

  // A whole game: the human drops into the leftmost column with room until it ends.
  std::string script;
  for (int i = 0; i < 21; ++i) script += "1\n2\n3\n4\n5\n6\n7\n";
  ProgramRun game = RunProgram(script);
  EXPECT_EQ(game.status, 0);
  EXPECT_EQ(game.output.compare(0, kStart.size(), kStart), 0);
  const std::string ending = "     (score:  999)\n";
  size_t last = game.output.rfind("\b\b\b chooses column");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(game.output.substr(last + 20, ending.size()), ending);
  const std::string result = "\n1 2 3 4 5 6 7\n\nPlayer O wins the game\n";
  ASSERT_GE(game.output.size(), result.size());
  EXPECT_EQ(game.output.substr(game.output.size() - result.size()), result);
}

}  // namespace
