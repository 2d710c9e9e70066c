// The input while the engine searches: the search's key-poll hook reads the
// same line queue as the command loop. "isready" is answered at once (when
// nothing queued before it still waits), "stop" and "quit" end the search
// through the search's abort flag, every other line waits for the bestmove.
//
// The search calls its hook whenever its interior-node counter passes a
// multiple of 65,536. The hook moves that counter's phase so that it runs
// again after kPollIntervalNodes more nodes (sooner under a small node
// budget); the counter only paces the polling, so nothing else changes.
#pragma once

#include <cstdint>

#include "Clock.h"

// About a millisecond of search between looks at the input and the clock.
constexpr int kPollIntervalNodes = 4096;

struct SearchWatch {
  MonotonicTime deadline;   // hard limit, measured from the "go"
  uint64_t startVisits;     // gNodeVisits when the search began
  uint64_t maxNodes;        // 0 = none
  bool pondering;           // "go ponder": a "ponderhit" ends it like a "stop"
};

// Starts watching a search: clears stop, looks at lines already queued
// (a "stop" right behind the "go") and installs the hook.
void BeginSearchWatch(const SearchWatch& watch);
// Whether the search must end now (stop, quit, end of input, deadline, node budget).
bool SearchShouldEnd();
// Reads and serves waiting lines; with `wait` blocks until one arrives.
void ServeInputDuringSearch(bool wait);

bool StopRequested();
bool QuitRequested();
// Visits (the bench's counter) since the search began.
uint64_t SearchVisits();

// The hook installed into the search.
int SearchInputPollHook();
