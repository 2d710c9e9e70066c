// "go": the book or the search of the current position, info lines while it
// runs, and always a "bestmove" with a legal move ("bestmove 0000" when there
// is none), followed by "ponder" and the expected reply when one is known.
//
// Info lines: the preliminary ordering as depth 1, then one line per
// iteration (per line with MultiPV above 1, in order, "multipv k"), a line
// with "lowerbound" or "upperbound" whenever the root window fails, and from
// the first second on "currmove" and "currmovenumber" before each root move.
// The main thread decides everything: it searches, reads the clock, serves
// the input from the search's poll hook and sends every line. With Threads
// above 1 the helpers deepen the same root moves (searchmoves included)
// beside it, from the end of the preliminary ordering to the end of its own
// deepening; what they find reaches it through the shared table.
//
// With UCI_LimitStrength on, the search runs on the main thread alone with
// the level's budget of visits from the end of the preliminary ordering on;
// a tempted move keeps at least kLimitedLines lines (shown only when MultiPV
// is above 1) and plays the line the level chooses (LimitedStrength.h); a
// line other than the best is named in an info string and, with MultiPV 1,
// sent last.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Clock.h"

// Sends the extra "info string" lines of "debug on" (the search plan).
extern bool gUciDebug;

// Hooks the search's key poll to the input; once at start-up.
void InstallSearchInputHook();

// The words after "go", which arrived at `arrived` (the GUI's clock for this
// move runs from then). Words that cannot be read are named in info strings
// and left out; the rest is searched, and always answered with a bestmove.
// A book move comes with "info string book move LAN" and "info depth 0
// nodes 0 time MS pv LAN [reply]", the reply being the book's most played one
// in the position after it or else the best of a kBookReplyDepth search.
void RunGoCommand(const std::vector<std::string_view>& words, MonotonicTime arrived, double arrivedMicros);

// Visits (the bench's counter) of every thread since the running or last search began.
uint64_t SearchVisits();

// About a millisecond of search between looks at the input and the clock.
constexpr int kPollIntervalNodes = 4096;
// The search for a reply to ponder on after a book move the book cannot answer.
constexpr int kBookReplyDepth = 6;
// Root moves are reported ("currmove") from this many milliseconds on.
constexpr int kCurrentMoveAfterMs = 1000;
