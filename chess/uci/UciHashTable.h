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

// Mebibytes of the table now in place (0 when there is none).
int CurrentHashMebibytes();
