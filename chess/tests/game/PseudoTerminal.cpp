#include "PseudoTerminal.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <pty.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

enum class Collected { Nothing, Some, Gone };

// Reads what arrives within `microseconds`.
Collected Collect(Terminal& t, long microseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(t.master, &set);
  timeval tick = {0, microseconds};
  if (select(t.master + 1, &set, nullptr, nullptr, &tick) <= 0) return Collected::Nothing;
  char buffer[4096];
  ssize_t n = read(t.master, buffer, sizeof buffer);
  if (n <= 0) return Collected::Gone;
  t.output.append(buffer, static_cast<size_t>(n));
  return Collected::Some;
}

}  // namespace

bool StartOnTerminal(Terminal& t, const char* program, cc_t eraseKey) {
  if (openpty(&t.master, &t.slave, nullptr, nullptr, nullptr) != 0) return false;
  if (tcgetattr(t.slave, &t.before) != 0) return false;
  if (eraseKey != 0) {
    t.before.c_cc[VERASE] = eraseKey;
    if (tcsetattr(t.slave, TCSANOW, &t.before) != 0) return false;
  }
  t.pid = fork();
  if (t.pid == 0) {
    close(t.master);
    login_tty(t.slave);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return t.pid > 0;
}

bool WaitFor(Terminal& t, const std::string& text, size_t from, double seconds) {
  auto deadline = After(seconds);
  while (t.output.find(text, from) == std::string::npos) {
    if (Clock::now() > deadline || Collect(t, 20000) == Collected::Gone) return false;
  }
  return true;
}

bool WaitForRawMode(Terminal& t, double seconds) {
  auto deadline = After(seconds);
  for (;;) {
    termios now = CurrentSettings(t);
    if ((now.c_lflag & (ICANON | ECHO)) == 0) return true;
    if (Clock::now() > deadline || Collect(t, 1000) == Collected::Gone) return false;
  }
}

int WaitForExit(Terminal& t, double seconds) {
  auto deadline = After(seconds);
  for (;;) {
    int status = 0;
    if (waitpid(t.pid, &status, WNOHANG) == t.pid) {
      t.pid = -1;
      while (Collect(t, 0) == Collected::Some) {
      }
      return status;
    }
    if (Clock::now() > deadline) return -1;
    Collect(t, 20000);
  }
}

void Type(Terminal& t, std::string_view keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(t.master, keys.data() + done, keys.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

termios CurrentSettings(const Terminal& t) {
  termios now{};
  tcgetattr(t.slave, &now);
  return now;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void CloseTerminal(Terminal& t) {
  if (t.pid > 0) {
    kill(t.pid, SIGKILL);
    waitpid(t.pid, nullptr, 0);
    t.pid = -1;
  }
  if (t.master >= 0) close(t.master);
  if (t.slave >= 0) close(t.slave);
  t.master = t.slave = -1;
}
