// "go": the book or the search of the current position, an info line after
// every iteration that gave a result, and always a "bestmove" with a legal
// move ("bestmove 0000" when there is none).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"

// Sends the extra "info string" lines of "debug on" (the search plan).
extern bool gUciDebug;

// The words after "go", which arrived at `arrived` (the GUI's clock for this
// move runs from then). A malformed request is refused with an info string
// and searches nothing.
void RunGoCommand(const std::vector<std::string_view>& words, MonotonicTime arrived, double arrivedMicros);

// After a bestmove: clears the table until the GUI's next command arrives.
void ClearTableWhileWaiting();

// The info line of one iteration: "info depth D score cp X|mate N nodes N nps N time MS pv LAN...".
std::string IterationInfoLine(int depth, int score, uint64_t nodes, int64_t milliseconds, const std::string& pv);
