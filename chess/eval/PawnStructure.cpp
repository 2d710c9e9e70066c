/*
 * Scores each colour's pawns and caches both results under the pawn key. InitPawnEvaluationMasks
 * has to run before the first score, because a result made from empty masks would stay in the
 * table and be returned on later hits. A table also needs its entries allocated before
 * PawnStructureScore probes it. A miss overwrites whatever the slot held.
 */
#include "PawnStructure.h"

#include "AttackTables.h"
#include "EvalTables.h"
#include "Fatal.h"
#include "Memory.h"

PawnTable gPawnTable = {nullptr, kPawnHashEntries - 1};
Bitboard gNeighouringFilesMask[8];
Bitboard gOpposingPawnsMask[2][64];

namespace {

constexpr int32_t kNoPawnScore = 2147483647;
constexpr Bitboard kFileA = 0x0101010101010101ULL;

struct PawnResult {
  int score;
  Bitboard attacked;
};

// One colour's pawns scored against the other colour's pawns.
PawnResult ScorePawns(int colour, Bitboard own, Bitboard other) {
  PawnResult result = {0, 0};
  Bitboard pawns = own;
  // The loop consumes a copy, since `own` must stay whole for the neighbour test.
  while (pawns) {
    int square = PopLowestSquare(pawns);
    result.attacked |= gPawnAttacks[colour][square];
    // With no enemy pawn ahead on its own or a neighbouring file, the pawn takes its value from
    // the passed-pawn table instead of the ordinary one.
    int value = (gOpposingPawnsMask[colour][square] & other) == 0 ? gPassedPawnSquareValue[colour][square]
                                                                  : gPawnSquareValue[colour][square];
    // An own pawn on any rank of a neighbouring file avoids the 10 point penalty; two isolated
    // pawns on one file each pay it.
    if ((gNeighouringFilesMask[FileOf(square)] & own) == 0) value -= 10;
    result.score += value;
  }
  return result;
}

}  // namespace

void InitPawnEvaluationMasks() {
  for (int file = 0; file < 8; ++file) {
    Bitboard mask = 0;
    if (file > 0) mask |= kFileA << (file - 1);
    if (file < 7) mask |= kFileA << (file + 1);
    gNeighouringFilesMask[file] = mask;
  }
  for (int square = 0; square < 64; ++square) {
    int file = FileOf(square);
    int rank = RankOf(square);
    Bitboard files = gNeighouringFilesMask[file] | (kFileA << file);
    // The end ranks are handled apart because a shift by 64 is undefined. For rank 1, `above`
    // shifts by 16 and keeps ranks 2 to 7, while `below` shifts by 56 and keeps rank 0.
    Bitboard above = rank == 7 ? 0 : ~0ULL << (8 * (rank + 1));
    Bitboard below = rank == 0 ? 0 : ~0ULL >> (8 * (8 - rank));
    gOpposingPawnsMask[White][square] = files & above;
    gOpposingPawnsMask[Black][square] = files & below;
  }
}

void InitPawnHashTable() {
  // A later call skips the allocation and only clears the table.
  if (gPawnTable.entries == nullptr && !AllocatePawnTable(gPawnTable, kPawnHashEntries)) {
    FatalStop("InitPawnHashTable failed", 33);
  }
  ClearPawnTable(gPawnTable);
}

bool AllocatePawnTable(PawnTable& table, int entries) {
  void* block = AllocatePageAligned(sizeof(PawnHashEntry) * static_cast<size_t>(entries));
  if (block == nullptr) return false;
  table.entries = static_cast<PawnHashEntry*>(block);
  // The mask reaches every slot only when the count is a power of two: 65536 gives 65535, the low
  // 16 bits.
  table.indexMask = static_cast<uint32_t>(entries - 1);
  ClearPawnTable(table);
  return true;
}

void FreePawnTable(PawnTable& table) {
  if (table.entries != nullptr) FreePageAligned(table.entries);
  table.entries = nullptr;
}

void ClearPawnTable(const PawnTable& table) {
  // The 64-bit counter lets the loop end even for the largest 32-bit mask.
  for (uint64_t i = 0; i <= table.indexMask; ++i) {
    table.entries[i].pawnKey = 0;
    table.entries[i].pawnScore[0] = kNoPawnScore;
    table.entries[i].pawnScore[1] = kNoPawnScore;
  }
}

int PawnStructureScore(const GameBoard& board, const PawnTable& table, Bitboard& attacks) {
  const BoardSide& mover = board.side[0];
  const BoardSide& other = board.side[1];
  const int c0 = mover.colour;
  const uint64_t key = board.pawnHashKey;
  PawnHashEntry& entry = table.entries[key & table.indexMask];
  // A pawn key of 0 matches a cleared entry, so the score sentinel is what tells an empty slot
  // from a stored one.
  if (entry.pawnKey == key && entry.pawnScore[c0] != kNoPawnScore) {
    attacks = entry.pawnAttacks[c0];
    return entry.pawnScore[c0];
  }
  // Score both colours now: the opponent's call for this position is then a hit.
  PawnResult mine = ScorePawns(c0, mover.pawns, other.pawns);
  PawnResult theirs = ScorePawns(other.colour, other.pawns, mover.pawns);
  entry.pawnKey = key;
  entry.pawnScore[c0] = mine.score;
  entry.pawnAttacks[c0] = mine.attacked;
  entry.pawnScore[1 - c0] = theirs.score;
  entry.pawnAttacks[1 - c0] = theirs.attacked;
  attacks = mine.attacked;
  return mine.score;
}
