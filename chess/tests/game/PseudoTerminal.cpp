/*
 * Opens a pseudo-terminal pair, forks a program onto the slave side and keeps the master side for
 * typing and reading. The slave stays open here too, so its settings can be compared with the
 * saved ones even after the program has ended. Each wait polls until a deadline; those for text,
 * settings and exit also drain the master meanwhile, so that a full terminal buffer does not hold
 * the program up. A start function comes first, and CloseTerminal last.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pty.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Gone means that the read failed or met the end; a silent tick and a failed select both count as
// Nothing.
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

// In a child about to run the program: default actions for every signal (the test
// process ignores SIGPIPE, for one), or an ignored one as a parent may hand it on,
// and no core files from the signals that would write them.
void PrepareSignals(int ignoredSignal) {
  // The calls for SIGKILL and SIGSTOP fail and change nothing.
  for (int signo = 1; signo < NSIG; ++signo) signal(signo, SIG_DFL);
  if (ignoredSignal != 0) signal(ignoredSignal, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  // Blocked signals, like ignored ones, are kept across execl, so the mask is emptied as well.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

bool OpenTerminal(Terminal& t, cc_t eraseKey) {
  if (openpty(&t.master, &t.slave, nullptr, nullptr, nullptr) != 0) return false;
  if (tcgetattr(t.slave, &t.before) != 0) return false;
  if (eraseKey != 0) {
    // The new key goes into the saved settings too, so later comparisons expect it.
    t.before.c_cc[VERASE] = eraseKey;
    if (tcsetattr(t.slave, TCSANOW, &t.before) != 0) return false;
  }
  return true;
}

// The one-letter state in /proc/<pid>/stat: T when stopped.
char ProcessState(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return '?';
  char text[512];
  size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[n] = '\0';
  // The program's name stands in parentheses and may hold spaces or a ')' itself, so the search is
  // for the last one: in "12 (a) b) T 1" the state is the T.
  const char* end = std::strrchr(text, ')');
  return end != nullptr && end[1] == ' ' ? end[2] : '?';
}

}  // namespace

bool StartOnTerminal(Terminal& t, const char* program, cc_t eraseKey, int ignoredSignal) {
  if (!OpenTerminal(t, eraseKey)) return false;
  t.pid = fork();
  if (t.pid == 0) {
    close(t.master);
    login_tty(t.slave);
    PrepareSignals(ignoredSignal);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return t.pid > 0;
}

bool StartAsJob(Terminal& t, const char* program) {
  if (!OpenTerminal(t, 0)) return false;
  int jobPipe[2];
  if (pipe(jobPipe) != 0) return false;
  t.pid = fork();
  if (t.pid == 0) {
    close(t.master);
    close(jobPipe[0]);
    login_tty(t.slave);
    PrepareSignals(0);
    pid_t job = fork();
    if (job == 0) {
      close(jobPipe[1]);
      setpgid(0, 0);
      // Into the foreground before the program touches the terminal.
      signal(SIGTTOU, SIG_IGN);
      // The new group is still in the background, where this call would raise SIGTTOU and stop the
      // job. The signal is ignored for this call only, since execl would hand an ignored signal on
      // to the program.
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    // Set by parent and child alike, so the group exists whichever runs first, and before the test
    // learns the id it will signal.
    setpgid(job, job);
    // The job is a grandchild of the test, which can learn its process id only through this pipe.
    if (write(jobPipe[1], &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(125);
    close(jobPipe[1]);
    int status = 0;
    // Without WUNTRACED a stopped job does not end this wait; only its real end does.
    while (waitpid(job, &status, 0) < 0) {
      if (errno != EINTR) _exit(124);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  // With this copy of the write end closed, the read below meets the end of the pipe if the shell
  // fails before writing.
  close(jobPipe[1]);
  bool known = t.pid > 0 && read(jobPipe[0], &t.job, sizeof t.job) == static_cast<ssize_t>(sizeof t.job);
  close(jobPipe[0]);
  return known;
}

void SignalJob(const Terminal& t, int signo) {
  // The negative id addresses the whole group. Without a job the id is -1, and its negation would
  // be process 1, hence the guard.
  if (t.job > 0) kill(-t.job, signo);
}

bool WaitForJobStopped(const Terminal& t, bool stopped, double seconds) {
  auto deadline = After(seconds);
  // A process that is gone reads as '?', which counts as not stopped.
  while ((ProcessState(t.job) == 'T') != stopped) {
    if (Clock::now() > deadline) return false;
    usleep(2000);
  }
  return true;
}

bool WaitForSettings(Terminal& t, const termios& settings, double seconds) {
  auto deadline = After(seconds);
  while (!SameSettings(CurrentSettings(t), settings)) {
    if (Clock::now() > deadline || Collect(t, 1000) == Collected::Gone) return false;
  }
  return true;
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
      // Once waited for, the id may be reused, so CloseTerminal must not signal it. Output still
      // in the terminal is then read without waiting.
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
  if (t.job > 0) {
    kill(t.job, SIGKILL);
    t.job = -1;
  }
  if (t.pid > 0) {
    kill(t.pid, SIGKILL);
    waitpid(t.pid, nullptr, 0);
    t.pid = -1;
  }
  if (t.master >= 0) close(t.master);
  if (t.slave >= 0) close(t.slave);
  t.master = t.slave = -1;
}
