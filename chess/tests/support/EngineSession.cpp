/*
 * Pairs each batch of commands with the output it causes, over the pipe functions.
 */
#include "EngineSession.h"

#include <gtest/gtest.h>

std::vector<std::string> EngineSession::Until(const std::string& prefix, int timeoutMs) {
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadEngineUntil(engine, prefix, timeoutMs, lines)) << "no line starting with '" << prefix << "'";
  return lines;
}

std::vector<std::string> EngineSession::Answer(const std::string& commands) {
  // The commands must end with a line break, or isready would run into the last one.
  Send(commands + "isready\n");
  std::vector<std::string> lines = Until("readyok");
  if (!lines.empty()) lines.pop_back();
  return lines;
}

int EngineSession::Quit() {
  Send("quit\n");
  return WaitForEngineExit(engine, kEngineAnswerMs);
}
