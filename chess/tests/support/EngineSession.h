// A session with the real quenlark-uci as a GUI holds one: commands sent, the
// lines read up to an awaited one, and the answer to an isready. Suites take it
// as a base of their fixture or as a record of their own.
#pragma once

#include <string>
#include <vector>

#include "EngineProcess.h"
#include "EngineLines.h"

#ifdef QUENLARK_SANITIZED
constexpr int kEngineAnswerMs = 60000;  // a sanitized search is many times slower
#else
constexpr int kEngineAnswerMs = 15000;
#endif

struct EngineSession {
  EngineProcess engine;

  void Send(const std::string& text) { SendToEngine(engine, text); }
  // Every line up to the one starting with `prefix`, which must come.
  std::vector<std::string> Until(const std::string& prefix, int timeoutMs = kEngineAnswerMs);
  // The lines the commands bring before the readyok of an isready sent after them.
  std::vector<std::string> Answer(const std::string& commands);
  // The engine's answer to an "isready" sent now: the lines before the readyok.
  std::vector<std::string> Sync() { return Answer(""); }
  // Sends quit and waits for the exit: its status, or -1 after a kill.
  int Quit();
};
