// The real quenlark on a pseudo-terminal, typed at as a person would.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>

struct Terminal {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;  // the program, or the shell that runs it as a job
  pid_t job = -1;  // the program run as a job: its process id and process group
  termios before{};    // the settings the program found
  std::string output;  // everything it wrote so far (line breaks as "\r\n")
};

// Starts `program` (relative to the build folder) with the terminal as its controlling
// terminal and its three standard streams; a non-zero `eraseKey` replaces the
// terminal's erase character first. Every signal has its default action in the
// program but `ignoredSignal`, when not 0, which it finds ignored.
bool StartOnTerminal(Terminal& t, const char* program, cc_t eraseKey = 0, int ignoredSignal = 0);

// Starts `program` as a shell starts a job: a small shell process leads the session
// of the terminal and waits; the program gets a process group of its own in the
// foreground, so that a stop signal really stops it. The shell exits with the
// program's status, 128 + the signal's number when a signal ended it.
bool StartAsJob(Terminal& t, const char* program);
// Sends `signo` to the job's process group.
void SignalJob(const Terminal& t, int signo);
// Waits until the job is stopped (`stopped` true) or running again; false when the time is up.
bool WaitForJobStopped(const Terminal& t, bool stopped, double seconds);
// Waits until the terminal's settings equal `settings`.
bool WaitForSettings(Terminal& t, const termios& settings, double seconds);

// Collects output until `text` shows up at or after `from`; false when the time is up.
bool WaitFor(Terminal& t, const std::string& text, size_t from, double seconds);
// Collects output until the terminal is in raw mode (no canonical input, no echo).
bool WaitForRawMode(Terminal& t, double seconds);
// Collects output until the program has ended; its wait status, or -1 when the time is up.
int WaitForExit(Terminal& t, double seconds);

void Type(Terminal& t, std::string_view keys);
termios CurrentSettings(const Terminal& t);
bool SameSettings(const termios& a, const termios& b);

// Kills the program (and its shell) if it still runs and closes the terminal.
void CloseTerminal(Terminal& t);
