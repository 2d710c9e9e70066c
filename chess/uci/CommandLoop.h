// The command loop of quenlark-uci: start-up, then one command per line
// until "quit" or the end of the input.
#pragma once

#include "CommandInput.h"

// Engine tables, book, transposition table, hooks and the start position.
// Whatever the start-up would print on the console is kept and sent as info
// strings after the first "uciok"; a fatal stop goes to standard error.
void UciStartUp();

// One command line; false after "quit" (also a quit seen during a search).
bool HandleUciCommand(const InputLine& line);

// Runs the loop on standard input; returns the exit status.
int RunUciLoop();
