// The real quenlark on a pseudo-terminal under job control and signals: a stop hands
// the terminal back in its own settings, a continue puts back the program's mode, and
// every signal that ends it restores the terminal first.
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "PseudoTerminal.h"

namespace {

const char kPrompt[] = "Enter move or command: ";

// The shell's own line mode, as it sets it while the job is stopped: canonical and
// echoing, but not the program's settings (another erase key).
termios ShellLineMode(const termios& before) {
  termios shell = before;
  shell.c_lflag |= ICANON | ECHO;
  shell.c_cc[VERASE] = before.c_cc[VERASE] == '\b' ? 127 : '\b';
  return shell;
}

// Stops the job as Ctrl-Z would, checks the terminal is handed back in the settings the
// program found, lets the shell set its line mode, and continues the job.
void StopAndContinue(Terminal& t, const char* when) {
  SignalJob(t, SIGTSTP);
  ASSERT_TRUE(WaitForJobStopped(t, true, 10)) << when << ": the program really stops";
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t))) << when << ": stopped in the saved settings";
  termios shell = ShellLineMode(t.before);
  ASSERT_EQ(tcsetattr(t.slave, TCSANOW, &shell), 0);
  SignalJob(t, SIGCONT);
  ASSERT_TRUE(WaitForJobStopped(t, false, 10)) << when;
}

// Esc makes the computer play at once: its move shows after `from`, then the prompt.
void PressEscape(Terminal& t, const std::string& move, size_t from) {
  Type(t, "\033");
  ASSERT_TRUE(WaitFor(t, move, from, 5)) << t.output.substr(from);
  ASSERT_TRUE(WaitFor(t, kPrompt, t.output.find(move, from), 10));
}

void QuitAndCheckTheSettings(Terminal& t) {
  size_t from = t.output.size();
  Type(t, "q\n");
  EXPECT_TRUE(WaitFor(t, "re-run Quenlark.command.", from, 10));
  int status = WaitForExit(t, 10);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t))) << "after the exit";
}

// Starts the program (as a job of a shell, or leading its own session with
// `ignoredSignal` ignored from the start) and waits for its first prompt.
void StartAtPrompt(Terminal& t, bool asJob, int ignoredSignal = 0) {
  ASSERT_TRUE(asJob ? StartAsJob(t, "./quenlark") : StartOnTerminal(t, "./quenlark", 0, ignoredSignal));
  ASSERT_TRUE(WaitFor(t, kPrompt, 0, 30));
}

// Types `keys` (the human's move, a level before it) and waits until the computer
// thinks: the move line `shown` at or after `from`, then raw mode. `afterHuman`
// gets where the output stood once the move showed.
void PlayAndWaitForThinking(Terminal& t, const std::string& keys, const char* shown, size_t from,
                            size_t* afterHuman = nullptr) {
  Type(t, keys);
  ASSERT_TRUE(WaitFor(t, shown, from, 30));
  if (afterHuman != nullptr) *afterHuman = t.output.size();
  ASSERT_TRUE(WaitForRawMode(t, 30));
}

// The opening every think here starts from: the program at its first prompt, the level
// set, 1. a3 played, and the computer thinking about its reply.
void StartAndPlayA3(Terminal& t, bool asJob, const char* level, size_t& afterHuman, int ignoredSignal = 0) {
  ASSERT_NO_FATAL_FAILURE(StartAtPrompt(t, asJob, ignoredSignal));
  const std::string keys = std::string(level) + "\na3\n";
  ASSERT_NO_FATAL_FAILURE(PlayAndWaitForThinking(t, keys, "    1. a3", 0, &afterHuman));
}

TEST(JobControl, StoppedAndContinuedWhileThinkingItIsRawAgainAndEscStillPlays) {
  Terminal t;
  size_t afterHuman = 0;
  ASSERT_NO_FATAL_FAILURE(StartAndPlayA3(t, true, "L20", afterHuman));
  StopAndContinue(t, "thinking");
  ASSERT_TRUE(WaitForRawMode(t, 10)) << "raw mode is back when continued";
  termios raw = CurrentSettings(t);
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VERASE], t.before.c_cc[VERASE]) << "made from the saved settings, not the shell's";
  PressEscape(t, "    1...  ", afterHuman);
  EXPECT_TRUE(WaitForSettings(t, t.before, 5)) << "the saved settings at the prompt";
  // A move typed at the prompt still works, and so does Esc in the next think.
  size_t second = t.output.size();
  ASSERT_NO_FATAL_FAILURE(PlayAndWaitForThinking(t, "Nf3\n", "    2. Nf3", second));
  StopAndContinue(t, "thinking again");
  ASSERT_TRUE(WaitForRawMode(t, 10));
  PressEscape(t, "    2...  ", second);
  QuitAndCheckTheSettings(t);
  CloseTerminal(t);
}

// The seconds a move line shows, "(Score: 20  1.23 s)", from the first one at or after `from`.
double ShownSeconds(const std::string& output, size_t from) {
  const size_t score = output.find("(Score: ", from);
  if (score == std::string::npos) return -1;
  char* end = nullptr;
  std::strtol(output.c_str() + score + 8, &end, 10);  // the score
  return std::strtod(end, nullptr);
}

TEST(JobControl, TimeSpentStoppedWhileThinkingIsNoThinkingTime) {
  // Level 14 thinks about 1.2 s, at most 2.048 s; stopped for 4 s, the move must still
  // come after more searching once continued, and show less than the stop lasted.
  Terminal t;
  size_t afterHuman = 0;
  ASSERT_NO_FATAL_FAILURE(StartAndPlayA3(t, true, "L14", afterHuman));
  SignalJob(t, SIGTSTP);
  ASSERT_TRUE(WaitForJobStopped(t, true, 10));
  usleep(4000000);
  const auto continued = std::chrono::steady_clock::now();
  SignalJob(t, SIGCONT);
  ASSERT_TRUE(WaitFor(t, "(Score: ", afterHuman, 30)) << t.output.substr(afterHuman);
  const double searchedAfter =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - continued).count();
  EXPECT_GT(searchedAfter, 0.4) << "the deadline moved by the stop: the search goes on";
  const double shown = ShownSeconds(t.output, afterHuman);
  EXPECT_GT(shown, 0) << t.output.substr(afterHuman);
  EXPECT_LT(shown, 4.0) << "the stop is not counted";
  ASSERT_TRUE(WaitFor(t, kPrompt, afterHuman, 10));
  QuitAndCheckTheSettings(t);
  CloseTerminal(t);
}

TEST(JobControl, StoppedAndContinuedAtThePromptItsLineModeIsBack) {
  Terminal t;
  ASSERT_NO_FATAL_FAILURE(StartAtPrompt(t, true));
  // At the first prompt, before the computer ever had its turn.
  StopAndContinue(t, "first prompt");
  EXPECT_TRUE(WaitForSettings(t, t.before, 5)) << "the program's line mode, not the shell's";
  size_t afterHuman = 0;
  ASSERT_NO_FATAL_FAILURE(PlayAndWaitForThinking(t, "L20\na3\n", "    1. a3", 0, &afterHuman));
  PressEscape(t, "    1...  ", afterHuman);
  // At a prompt after a think.
  StopAndContinue(t, "later prompt");
  EXPECT_TRUE(WaitForSettings(t, t.before, 5));
  size_t second = t.output.size();
  ASSERT_NO_FATAL_FAILURE(PlayAndWaitForThinking(t, "Nf3\n", "    2. Nf3", second));
  PressEscape(t, "    2...  ", second);
  QuitAndCheckTheSettings(t);
  CloseTerminal(t);
}

TEST(JobControl, WithNoShellToStopForCtrlZLeavesItThinkingInRawMode) {
  // The program leads its own session here, as when a terminal runs it directly:
  // the stop of Ctrl-Z is dropped, and the program goes on as it was.
  Terminal t;
  size_t afterHuman = 0;
  ASSERT_NO_FATAL_FAILURE(StartAndPlayA3(t, false, "L20", afterHuman));
  Type(t, "\x1a");
  usleep(300000);
  ASSERT_TRUE(WaitForRawMode(t, 1)) << "still raw";
  PressEscape(t, "    1...  ", afterHuman);
  QuitAndCheckTheSettings(t);
  CloseTerminal(t);
}

TEST(JobControl, EverySignalThatEndsItRestoresTheTerminalFirstAndEndsItAsTheSignalWould) {
  // Sent from outside; the faults a sanitizer's runtime handles itself (SIGSEGV, SIGBUS,
  // SIGFPE) are left to the test of a fault below.
  const int endings[] = {SIGQUIT, SIGABRT, SIGPIPE, SIGUSR1,  SIGUSR2, SIGALRM,
                         SIGXCPU, SIGXFSZ, SIGSYS,  SIGVTALRM, SIGTRAP, SIGRTMIN + 3};
  for (int signo : endings) {
    Terminal t;
    ASSERT_NO_FATAL_FAILURE(StartAtPrompt(t, false));
    Type(t, "L20\na3\n");
    ASSERT_TRUE(WaitForRawMode(t, 30)) << signo;
    kill(t.pid, signo);
    int status = WaitForExit(t, 30);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo) << signo << " " << status;
    EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t))) << signo;
    CloseTerminal(t);
  }
}

TEST(JobControl, AFaultRestoresTheTerminalAndMeetsTheHandlerThatWasThereFirst) {
  Terminal t;
  ASSERT_TRUE(StartOnTerminal(t, "./tests/faulting_program"));
  int status = WaitForExit(t, 30);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77) << status << " " << t.output;
  EXPECT_EQ(t.output, "fault " + std::to_string(SEGV_ACCERR) + " line\r\n");
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t)));
  CloseTerminal(t);
}

TEST(JobControl, ASignalIgnoredFromTheStartStaysIgnored) {
  Terminal t;
  size_t afterHuman = 0;
  ASSERT_NO_FATAL_FAILURE(StartAndPlayA3(t, false, "L20", afterHuman, SIGUSR1));
  kill(t.pid, SIGUSR1);
  usleep(300000);
  Type(t, "\033");
  ASSERT_TRUE(WaitFor(t, "    1...  ", afterHuman, 10)) << "still playing";
  ASSERT_TRUE(WaitFor(t, kPrompt, afterHuman, 10));
  QuitAndCheckTheSettings(t);
  CloseTerminal(t);
}

}  // namespace
