// "go": the book or the search of the current position, an info line after
// every iteration that gave a result, and always a "bestmove" with a legal
// move ("bestmove 0000" when there is none).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Sends the extra "info string" lines of "debug on" (the search plan).
extern bool gUciDebug;

// The words after "go". A malformed request is refused with an info
// string and searches nothing.
void RunGoCommand(const std::vector<std::string_view>& words);

// The table is cleared after every search, while the GUI thinks, instead of
// on the clock before the next one; this clears it now if it is not yet.
void MakeTranspositionTableClean();
// After an allocation, which clears the table itself.
void NoteTranspositionTableClean();

// The info line of one iteration: "info depth D score cp X|mate N nodes N nps N time MS pv LAN...".
std::string IterationInfoLine(int depth, int score, uint64_t nodes, int64_t milliseconds, const std::string& pv);
