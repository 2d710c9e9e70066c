/*
 * Routes the message through the console so that it follows earlier output in order, and replays
 * captured text to stderr before exiting.
 */
#include "Fatal.h"

#include <cstdio>
#include <cstdlib>

#include "Console.h"

void FatalStop(const char* message, int line) {
  ConsolePrint(message);
  ConsoleNewline();
  ConsolePrint("STOP at line ");
  ConsolePrint(std::to_string(line));
  ConsoleNewline();
  ConsoleFlush();
  if (ConsoleIsRedirected()) {
    std::string captured = ConsoleTakeOutput();
    std::fwrite(captured.data(), 1, captured.size(), stderr);
    std::fflush(stderr);
  }
  std::exit(1);
}
