// Drives the real quenlark-uci through pipes, as a GUI does: lines in,
// lines out with time-outs, and the exit status at the end.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

struct EngineProcess {
  pid_t pid = -1;
  int toEngine = -1;
  int fromEngine = -1;
  std::string pending;  // bytes read after the last complete line
};

// Starts the engine; a non-zero `addressSpaceBytes` limits its memory (RLIMIT_AS).
bool StartEngine(EngineProcess& engine, const char* path, unsigned long addressSpaceBytes = 0);
// Writes the bytes as they are (several lines in one write when they hold several).
void SendToEngine(EngineProcess& engine, std::string_view text);
// The next line without its line break; false on time-out or end of output.
bool ReadEngineLine(EngineProcess& engine, int timeoutMs, std::string& line);
// Reads lines into `lines` up to and including the first one starting with
// `prefix`; false when it does not come within `timeoutMs`.
bool ReadEngineUntil(EngineProcess& engine, std::string_view prefix, int timeoutMs, std::vector<std::string>& lines);
// Closes the engine's input and waits for its exit: the exit status, or -1
// (after killing it) when it has not ended within `timeoutMs`.
int WaitForEngineExit(EngineProcess& engine, int timeoutMs);

// Milliseconds of a monotonic clock, for time-outs and measured answers.
long long NowMs();
