// Pawn-structure scores and the pawn hash table.
#pragma once

#include <cstdint>

#include "Board.h"

struct PawnHashEntry {
  uint64_t pawnKey;
  int32_t pawnScore[2];    // by colour; 2147483647 = not computed
  Bitboard pawnAttacks[2];  // by colour
};
static_assert(sizeof(PawnHashEntry) == 32);

// A pawn hash table: a power-of-two number of entries, the entry for a pawn
// key at (key AND indexMask). Each search owns one, so searches on several
// threads never share it; an entry depends only on the pawns, so any size
// gives the same scores and only the speed differs.
struct PawnTable {
  PawnHashEntry* entries;
  uint32_t indexMask;
};

// The game's table: 65,536 entries (2 MiB), the key's low 16 bits.
constexpr int kPawnHashEntries = 65536;

extern PawnTable gPawnTable;
extern Bitboard gNeighouringFilesMask[8];
extern Bitboard gOpposingPawnsMask[2][64];

void InitPawnEvaluationMasks();
// Allocates (once) and clears the game's table; fatal when the allocation fails.
void InitPawnHashTable();
// A cleared table of `entries` (a power of two), page-aligned; false when the memory cannot be had.
bool AllocatePawnTable(PawnTable& table, int entries);
void FreePawnTable(PawnTable& table);
// Every entry empty: no key, both scores not computed.
void ClearPawnTable(const PawnTable& table);
// Side[0]'s pawn score, with the squares its pawns attack in `attacks`; the
// result goes into `table` for both colours.
int PawnStructureScore(const GameBoard& board, const PawnTable& table, Bitboard& attacks);
// The same on the game's table.
inline int PawnStructureScore(const GameBoard& board, Bitboard& attacks) {
  return PawnStructureScore(board, gPawnTable, attacks);
}
