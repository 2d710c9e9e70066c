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

constexpr int kPawnHashEntries = 65536;

extern PawnHashEntry* gPawnHashTable;
extern Bitboard gNeighouringFilesMask[8];
extern Bitboard gOpposingPawnsMask[2][64];

void InitPawnEvaluationMasks();
// Allocates (once) and clears the table; fatal when the allocation fails.
void InitPawnHashTable();
// Side[0]'s pawn score, with the squares its pawns attack in `attacks`.
int PawnStructureScore(const GameBoard& board, Bitboard& attacks);
