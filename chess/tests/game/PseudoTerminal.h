// The real quenlark on a pseudo-terminal, typed at as a person would.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>

struct Terminal {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;
  termios before{};    // the settings the program found
  std::string output;  // everything it wrote so far (line breaks as "\r\n")
};

// Starts `program` (relative to the build folder) with the terminal as its controlling
// terminal and its three standard streams; a non-zero `eraseKey` replaces the
// terminal's erase character first.
bool StartOnTerminal(Terminal& t, const char* program, cc_t eraseKey = 0);

// Collects output until `text` shows up at or after `from`; false when the time is up.
bool WaitFor(Terminal& t, const std::string& text, size_t from, double seconds);
// Collects output until the terminal is in raw mode (no canonical input, no echo).
bool WaitForRawMode(Terminal& t, double seconds);
// Collects output until the program has ended; its wait status, or -1 when the time is up.
int WaitForExit(Terminal& t, double seconds);

void Type(Terminal& t, std::string_view keys);
termios CurrentSettings(const Terminal& t);
bool SameSettings(const termios& a, const termios& b);

// Kills the program if it still runs and closes the terminal.
void CloseTerminal(Terminal& t);
