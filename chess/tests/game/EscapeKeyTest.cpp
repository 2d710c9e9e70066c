// The real quenlark on a pseudo-terminal: Esc while it thinks plays the move at once,
// and the terminal's settings come back exactly as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Terminal {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;
  std::string output;
};

// Reads what the program wrote until `text` shows up after `from`, or the time is up.
bool WaitFor(Terminal& t, const std::string& text, size_t from, double seconds) {
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (t.output.find(text, from) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(t.master, &set);
    timeval tick = {0, 50000};
    if (select(t.master + 1, &set, nullptr, nullptr, &tick) > 0) {
      char buffer[4096];
      ssize_t n = read(t.master, buffer, sizeof buffer);
      if (n <= 0) return false;
      t.output.append(buffer, static_cast<size_t>(n));
    }
  }
  return true;
}

void Type(Terminal& t, const char* text) { ASSERT_EQ(write(t.master, text, strlen(text)), static_cast<ssize_t>(strlen(text))); }

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(EscapeKey, PlaysTheBestMoveAtOnceAndRestoresTheTerminal) {
  Terminal t;
  ASSERT_EQ(openpty(&t.master, &t.slave, nullptr, nullptr, nullptr), 0);
  termios before;
  ASSERT_EQ(tcgetattr(t.slave, &before), 0);
  t.pid = fork();
  if (t.pid == 0) {
    close(t.master);
    login_tty(t.slave);
    execl("./quenlark", "./quenlark", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(t.pid, 0);

  ASSERT_TRUE(WaitFor(t, "Enter move or command: ", 0, 30));
  Type(t, "L20\n");
  ASSERT_TRUE(WaitFor(t, "Level set to 20", 0, 10));
  // 1. a3 leaves the book, so level 20 thinks for over a minute unless interrupted.
  Type(t, "a3\n");
  size_t afterHuman = t.output.size();
  ASSERT_TRUE(WaitFor(t, "    1. a3", 0, 30));
  sleep(2);
  termios thinking;
  ASSERT_EQ(tcgetattr(t.slave, &thinking), 0);
  EXPECT_EQ(thinking.c_lflag & (ICANON | ECHO), 0u) << "raw mode while the computer thinks";
  auto pressed = Clock::now();
  Type(t, "\x1b");
  EXPECT_TRUE(WaitFor(t, "    1...  ", afterHuman, 10)) << t.output.substr(afterHuman);
  double waited = std::chrono::duration<double>(Clock::now() - pressed).count();
  EXPECT_LT(waited, 5.0);
  ASSERT_TRUE(WaitFor(t, "Enter move or command: ", afterHuman, 10));
  termios atPrompt;
  ASSERT_EQ(tcgetattr(t.slave, &atPrompt), 0);
  EXPECT_TRUE(SameSettings(before, atPrompt));

  Type(t, "q\n");
  int status = 0;
  WaitFor(t, "re-run Quenlark.command.", afterHuman, 10);
  ASSERT_EQ(waitpid(t.pid, &status, 0), t.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  termios after;
  ASSERT_EQ(tcgetattr(t.slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
  close(t.master);
  close(t.slave);
}

}  // namespace
