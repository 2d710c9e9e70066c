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

// The command-line arguments, each obeyed as a command line in order (after
// the start-up): the exit status after a "quit" (0) or a genfens that cannot
// be done (1, its fault on standard error), else -1 for the loop to go on.
int RunUciArguments(int count, const char* const* arguments);

// Runs the loop on standard input; returns the exit status.
int RunUciLoop();
