// Running a real executable with scripted input, as a user at a pipe would.
#pragma once

#include <string>

struct ProgramRun {
  int exitStatus;   // -1 when it did not exit normally
  bool timedOut;
  std::string output;
};

// Runs `program` (a path relative to the build folder, where the tests run) with `input`
// on its standard input, collecting its standard output; killed after `seconds`.
// A non-empty `folder` is its working folder (the path to the program is then taken from there).
ProgramRun RunProgram(const std::string& program, const std::string& input, int seconds,
                      const std::string& folder = "");
