// The real quenlark on a pseudo-terminal: Esc while it thinks plays the move at once,
// however much was typed before it, and the terminal's settings come back as they were.
#include <gtest/gtest.h>
#include <chrono>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "PseudoTerminal.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kPrompt[] = "Enter move or command: ";

// Starts a game at level 20 and plays 1. a3, which leaves the book: the computer
// then thinks for over a minute unless interrupted. Returns where its turn's output starts.
size_t StartLongThink(Terminal& t) {
  EXPECT_TRUE(StartOnTerminal(t, "./quenlark"));
  EXPECT_TRUE(WaitFor(t, kPrompt, 0, 30));
  Type(t, "L20\n");
  EXPECT_TRUE(WaitFor(t, "Level set to 20", 0, 10));
  Type(t, "a3\n");
  EXPECT_TRUE(WaitFor(t, "    1. a3", 0, 30));
  size_t afterHuman = t.output.size();
  EXPECT_TRUE(WaitForRawMode(t, 30));
  return afterHuman;
}

// Seconds from pressing Esc until the computer's move is on the screen.
double SecondsUntilPlayed(Terminal& t, size_t from) {
  auto pressed = Clock::now();
  Type(t, "\033");
  EXPECT_TRUE(WaitFor(t, "    1...  ", from, 30)) << t.output.substr(from);
  return std::chrono::duration<double>(Clock::now() - pressed).count();
}

void QuitAndCheckTheSettings(Terminal& t, size_t from) {
  Type(t, "q\n");
  EXPECT_TRUE(WaitFor(t, "re-run Quenlark.command.", from, 10));
  int status = WaitForExit(t, 10);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t)));
}

TEST(EscapeKey, PlaysTheBestMoveAtOnceAndRestoresTheTerminal) {
  Terminal t;
  size_t afterHuman = StartLongThink(t);
  sleep(2);
  termios thinking = CurrentSettings(t);
  EXPECT_EQ(thinking.c_lflag & (ICANON | ECHO), 0u) << "raw mode while the computer thinks";
  EXPECT_LT(SecondsUntilPlayed(t, afterHuman), 5.0);
  ASSERT_TRUE(WaitFor(t, kPrompt, afterHuman, 10));
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t)));
  QuitAndCheckTheSettings(t, afterHuman);
  CloseTerminal(t);
}

TEST(EscapeKey, PlaysAtOnceAfterTwoHundredTypedKeysAndKeepsThem) {
  Terminal t;
  size_t afterHuman = StartLongThink(t);
  sleep(1);
  const std::string typed(200, 'z');
  Type(t, typed);
  // Let the keys reach the program before Esc, as typing them would.
  sleep(1);
  double seconds = SecondsUntilPlayed(t, afterHuman);
  std::cout << "Esc after 200 typed keys: move on the screen after " << seconds << " s\n";
  EXPECT_LT(seconds, 5.0);
  // The keys show after the prompt, never in the board, and stand in the line read there.
  const std::string shown = kPrompt + typed;
  ASSERT_TRUE(WaitFor(t, shown, afterHuman, 10));
  EXPECT_EQ(t.output.find(typed), t.output.find(shown) + sizeof kPrompt - 1) << "echoed only once";
  size_t atPrompt = t.output.size();
  Type(t, "\n");
  EXPECT_TRUE(WaitFor(t, "Invalid", atPrompt, 10));
  QuitAndCheckTheSettings(t, atPrompt);
  CloseTerminal(t);
}

TEST(EscapeKey, FunctionAndEditingKeysNeitherStopTheSearchNorReachALine) {
  Terminal t;
  size_t afterHuman = StartLongThink(t);
  // F1-F4, F5 and F12 as xterm sends them, F1 and F5 of the Linux console, Ctrl-Left,
  // Home in application mode; a move typed between them.
  Type(t, "\033OPn\033OQ\033ORf\033OS\033[15~\033[24~3\033[[A\033[[E\033[1;5D\033OH\n");
  EXPECT_FALSE(WaitFor(t, "    1...  ", afterHuman, 2)) << "still thinking";
  SecondsUntilPlayed(t, afterHuman);
  ASSERT_TRUE(WaitFor(t, std::string(kPrompt) + "nf3\r\n", afterHuman, 10)) << t.output.substr(afterHuman);
  ASSERT_TRUE(WaitFor(t, "    2. Nf3", afterHuman, 30));
  // The computer thinks again; then, at the prompt, the same keys in line mode.
  ASSERT_TRUE(WaitForRawMode(t, 30));
  size_t second = t.output.size();
  Type(t, "\033");
  ASSERT_TRUE(WaitFor(t, "    2...  ", second, 30));
  ASSERT_TRUE(WaitFor(t, kPrompt, t.output.find("    2...  ", second), 10));
  size_t atPrompt = t.output.size();
  Type(t, "\033OS\033[[Eq\033OP\033[24~\n");
  EXPECT_TRUE(WaitFor(t, "re-run Quenlark.command.", atPrompt, 10)) << t.output.substr(atPrompt);
  EXPECT_EQ(t.output.find("Invalid", atPrompt), std::string::npos);
  int status = WaitForExit(t, 10);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t)));
  CloseTerminal(t);
}

}  // namespace
