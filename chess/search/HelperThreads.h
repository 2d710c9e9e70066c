// The helper threads of a search on several threads: a pool of searches that
// run beside the main thread's on the same root, sharing with it only the
// transposition table and the stop flag. The pool is made when the count is
// set, not for each search. Each helper has its own SearchThread record, with
// a pawn table of kHelperPawnEntries and its own killers, counters and line.
//
// The main thread starts the helpers once its root moves are ordered and
// stops them when its own deepening ends: it alone reads the clock and the
// input, and its line is the answer. A helper's results reach it only
// through the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Board.h"
#include "SearchThread.h"

// Threads 1-128 in all: up to 127 beside the main one.
constexpr int kMaxHelperThreads = 127;
static_assert(kMaxHelperThreads + 1 <= kMaxSearchThreads, "every record has its place in gSearchThreads");
// 16,384 entries (512 KiB) each: 63.5 MiB at 127 helpers. Pawn structures
// repeat so much within one search that the hits hardly change with the
// size, and the size never changes a score.
constexpr int kHelperPawnEntries = 16384;
// A helper's stack. The deepest line is 63 plies of Search (2,400 bytes a
// frame in the release build) then 28 of quiescence (2,000 bytes), about
// 210 KB with the root's frames; 4 MiB leaves room for the larger frames of
// the sanitizer builds.
constexpr size_t kHelperStackBytes = size_t{4} << 20;

// Makes or ends helpers until `count` (0 to kMaxHelperThreads) are there;
// no search may be running. False, with the helpers made so far kept, when a
// thread or its memory cannot be had.
bool SetHelperThreadCount(int count);
int HelperThreadCount();

// Starts every helper on the root moves given, in their order, each on its
// own copy of `root` (the chain of earlier positions behind it is read, never
// written). A helper deepens without a limit of depth or time until the stop
// flag ends it (or two mate scores in a row settle its line). Returns at
// once; `root` and its chain must stay as they are until StopHelperSearches
// returns.
// With a `visitLimit` (0: none) each helper also raises the stop flag once
// AllSearchVisits() reaches it, so that a node budget holds while the main
// thread waits for a core.
void StartHelperSearches(const GameBoard& root, const Move* moves, const int64_t* scores, int count,
                         uint64_t visitLimit);
// Raises the stop flag and returns once every helper has left its search.
void StopHelperSearches();
// Waits, without raising the stop flag, until every helper has left its
// search by itself (a node budget); false when `milliseconds` pass first.
bool WaitForHelperSearches(int milliseconds);
// Helpers inside a search right now (0 after StopHelperSearches).
int RunningHelperSearches();

// Visits of all the helpers' searches since they were made.
uint64_t HelperVisits();
// Helper `index` (1 to HelperThreadCount()) as its last search left it.
const SearchThread& HelperSearchThread(int index);
