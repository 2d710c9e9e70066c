// quenlark: one game of chess against the computer in the terminal.
#include "Console.h"
#include "GameLoop.h"

int main() {
  PlayGame(StartGame());
  ConsoleFlush();
  return 0;
}
