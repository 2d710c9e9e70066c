// quenlark-uci: the engine of quenlark behind the Universal Chess Interface,
// for chess GUIs and tournament managers. Single-threaded; reads commands
// on standard input and answers on standard output, one flushed line each.
#include "CommandLoop.h"

int main() {
  UciStartUp();
  return RunUciLoop();
}
