#include "UciOutput.h"

#include "Console.h"

void UciSendLine(std::string_view line) {
  ConsolePrint(line);
  ConsoleNewline();
  ConsoleFlush();
}

void UciSendInfoString(std::string_view text) {
  ConsolePrint("info string ");
  // A line break inside would end the protocol line early.
  for (char c : text) ConsolePrintChar(c == '\n' || c == '\r' ? ' ' : c);
  ConsoleNewline();
  ConsoleFlush();
}
