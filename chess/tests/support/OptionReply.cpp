/*
 * Catches an option handler's console output by redirecting the console around the call.
 */
#include "OptionReply.h"

#include "Console.h"
#include "EngineOptions.h"

std::string SetOption(const std::string& words) {
  ConsoleRedirectForTest("");
  SetUciOption(words);
  std::string said = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  return said;
}
