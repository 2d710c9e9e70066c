// The transposition table's size as the Hash option sets it.
//
// The search's own allocator stops the program when memory runs out; a GUI
// asking for a bigger table must not kill the engine, so the new block is
// obtained first and the old one given up only when that worked.
#pragma once

#include <cstdint>

constexpr int kMinHashMebibytes = 1;
constexpr int kMaxHashMebibytes = 1024;

// The largest power of two not above `mebibytes` (which must be at least 1).
int RoundDownToPowerOfTwo(int mebibytes);

// The block size the table takes for a power-of-two size: the entries plus
// the one spare bucket the game has always allocated.
uint64_t TranspositionTableBytes(int mebibytes);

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
