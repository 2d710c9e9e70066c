// The transposition table's size as the Hash option sets it.
//
// A GUI asking for a bigger table than memory allows must not kill the engine:
// the table keeps its old size then (TryAllocateTranspositionTable).
#pragma once

#include <cstdint>

#include "TranspositionTable.h"

constexpr int kMinHashMebibytes = 1;
constexpr int kMaxHashMebibytes = 1024;

// Puts a cleared table of `mebibytes` (a power of two) in place. False when
// the block cannot be had; the old table then stays as it was.
bool ResizeTranspositionTable(int mebibytes);

// Clearing between searches. The game wipes the table before every search;
// here the wipe runs after the bestmove, while the GUI thinks, in slices, and
// stops when a command arrives (a table of 1 GiB takes about 0.1 s). It goes
// on from where it stopped before the next search when little is left;
// otherwise that search starts with the rest of the previous search's
// entries, which are positions and bounds as good as any (their age makes
// them the first to be replaced).
void NoteTranspositionTableUsed();
void NoteTranspositionTableClean();
bool TranspositionTableIsClean();
uint64_t TranspositionTableBytesLeftToClear();
// Clears on from where the last call stopped; returns early once `interrupt`
// (asked after every slice; nullptr: never) says so. A finished clear also
// resets sTTClock to 0, as ClearTranspositionTable does.
void ContinueClearingTranspositionTable(bool (*interrupt)());

// Mebibytes of the table now in place (0 when there is none).
int CurrentHashMebibytes();
