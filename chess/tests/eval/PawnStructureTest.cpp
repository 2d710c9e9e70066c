// Pawn scoring, the pawn masks and the pawn hash table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AttackTables.h"
#include "Board.h"
#include "Console.h"
#include "EvalTestSupport.h"
#include "PawnStructure.h"

#include <sys/resource.h>
#include <unistd.h>

#if defined(QUENLARK_SANITIZED)
// Let the sanitizer's allocator answer a failed allocation with null, as the
// system's does, so the failure path can be tested there too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

Bitboard Squares(std::initializer_list<const char*> names) {
  Bitboard set = 0;
  for (const char* name : names) set |= 1ULL << Sq(name);
  return set;
}

constexpr Bitboard kFileA = 0x0101010101010101ULL;

TEST(PawnMasks, NeighbouringFiles) {
  EXPECT_EQ(gNeighouringFilesMask[0], kFileA << 1);
  EXPECT_EQ(gNeighouringFilesMask[3], (kFileA << 2) | (kFileA << 4));
  EXPECT_EQ(gNeighouringFilesMask[7], kFileA << 6);
}

TEST(PawnMasks, OpposingPawnsAhead) {
  EXPECT_EQ(gOpposingPawnsMask[White][Sq("d4")],
            Squares({"c5", "d5", "e5", "c6", "d6", "e6", "c7", "d7", "e7", "c8", "d8", "e8"}));
  EXPECT_EQ(gOpposingPawnsMask[Black][Sq("a7")],
            Squares({"a1", "a2", "a3", "a4", "a5", "a6", "b1", "b2", "b3", "b4", "b5", "b6"}));
  for (int file = 0; file < 8; ++file) {
    EXPECT_EQ(gOpposingPawnsMask[White][56 + file], 0u) << file;
    EXPECT_EQ(gOpposingPawnsMask[Black][file], 0u) << file;
  }
  // The other colour's last rank is filled like any other square.
  EXPECT_EQ(gOpposingPawnsMask[White][Sq("h1")], (kFileA << 6 | kFileA << 7) & ~0xFFULL);
  EXPECT_EQ(gOpposingPawnsMask[Black][Sq("a8")], (kFileA | kFileA << 1) & ~(0xFFULL << 56));
}

int ScoreOfMover(const std::string& fen, Bitboard* attacks = nullptr) {
  InitPawnHashTable();
  GameBoard board = BoardFromFEN(fen);
  Bitboard attacked = 0;
  int score = PawnStructureScore(board, attacked);
  if (attacks) *attacks = attacked;
  return score;
}

TEST(PawnStructure, PassedIsolatedAndPlainPawns) {
  const FenScoreCase cases[] = {
      // e5 (30 -> 24) held by d6, isolated: 24 - 10.
      {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", 14, "e5 against d6: not passed"},
      // d4 is behind e5: passed (60 -> 48), isolated.
      {"4k3/8/8/4P3/3p4/8/8/4K3 w - - 0 1", 38, "e5 against d4: passed"},
      {"4k3/8/8/P7/8/8/8/4K3 w - - 0 1", 32 - 10, "a5 alone: isolated passed"},
      {"4k3/8/8/P7/8/8/1P6/4K3 w - - 0 1", 32 + 16, "a5 with b2: neither isolated"},
      {"4k3/1P6/8/8/8/8/2P5/4K3 w - - 0 1", 88 + 16, "b7 passed (110 -> 88) with c2"},
      // Black reads the tables from its side: e7 is White's e2 (passed 20 -> 16), isolated.
      {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", 16 - 10, "black e7"},
      // Blocked on its own file: not passed; e4 (20 -> 16) with d3 (10 -> 8) not isolated.
      {"4k3/8/4p3/8/4P3/3P4/8/4K3 w - - 0 1", 16 + 8, "e4 and d3 held by e6"},
      // Doubled pawns have no term of their own: e2 (-16) and e3 (8), both isolated, not passed.
      {"4k3/3p4/8/8/8/4P3/4P3/4K3 w - - 0 1", -16 + 8 - 20, "doubled"},
  };
  for (const FenScoreCase& c : cases) {
    EXPECT_EQ(ScoreOfMover(c.fen), c.expected) << c.why;
    EXPECT_EQ(ScoreOfMover(MirrorFEN(c.fen)), c.expected) << c.why << " mirrored";
  }
}

TEST(PawnStructure, AttackSetOfTheMover) {
  Bitboard attacks = 0;
  ScoreOfMover("4k3/8/3p4/P3P3/8/8/8/4K3 w - - 0 1", &attacks);
  EXPECT_EQ(attacks, Squares({"b6", "d6", "f6"}));
  ScoreOfMover("4k3/p6p/8/8/8/8/4P3/4K3 b - - 0 1", &attacks);
  EXPECT_EQ(attacks, Squares({"b6", "g6"}));
}

TEST(PawnHash, MissFillsBothColoursAndTheExchangedCallHits) {
  InitPawnHashTable();
  GameBoard board = BoardFromFEN("4k3/pp3p2/3p4/4P3/8/8/5PP1/4K3 w - - 0 1");
  const uint64_t key = board.pawnHashKey;
  PawnHashEntry& entry = gPawnTable.entries[key & 0xFFFF];

  Bitboard whiteAttacks = 0;
  const int white = PawnStructureScore(board, whiteAttacks);
  EXPECT_EQ(entry.pawnKey, key);
  EXPECT_EQ(entry.pawnScore[White], white);
  EXPECT_EQ(entry.pawnAttacks[White], whiteAttacks);
  EXPECT_EQ(entry.pawnAttacks[Black], Squares({"a6", "b6", "c6", "c5", "e5", "e6", "g6"}));

  // The same structure scored with Black first gives the values the entry already holds.
  InitPawnHashTable();
  GameBoard swapped = board;
  SwapSides(swapped);
  Bitboard blackAttacks = 0;
  const int black = PawnStructureScore(swapped, blackAttacks);
  EXPECT_EQ(entry.pawnScore[White], white);
  EXPECT_EQ(entry.pawnScore[Black], black);

  // Now the exchanged call must answer from the entry: plant marks and read them back.
  InitPawnHashTable();
  PawnStructureScore(board, whiteAttacks);
  entry.pawnScore[Black] = 777;
  entry.pawnAttacks[Black] = 0x1234;
  Bitboard attacks = 0;
  EXPECT_EQ(PawnStructureScore(swapped, attacks), 777);
  EXPECT_EQ(attacks, 0x1234u);
  entry.pawnScore[Black] = black;
  entry.pawnAttacks[Black] = blackAttacks;
  EXPECT_EQ(PawnStructureScore(swapped, attacks), black);
  EXPECT_EQ(attacks, blackAttacks);
}

TEST(PawnHash, SideWithoutPawnsStoredAsZero) {
  InitPawnHashTable();
  GameBoard board = BoardFromFEN("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  Bitboard attacks = 0;
  EXPECT_EQ(PawnStructureScore(board, attacks), 16 - 10);
  const PawnHashEntry& entry = gPawnTable.entries[board.pawnHashKey & 0xFFFF];
  EXPECT_EQ(entry.pawnScore[Black], 0);
  EXPECT_EQ(entry.pawnAttacks[Black], 0u);
}

TEST(PawnHash, ClearedEntryIsNeverAHitEvenForKeyZero) {
  InitPawnHashTable();
  for (int i = 0; i < kPawnHashEntries; ++i) {
    ASSERT_EQ(gPawnTable.entries[i].pawnKey, 0u);
    ASSERT_EQ(gPawnTable.entries[i].pawnScore[0], 2147483647);
    ASSERT_EQ(gPawnTable.entries[i].pawnScore[1], 2147483647);
  }
  GameBoard board = BoardFromFEN("4k3/8/8/4P3/3p4/8/8/4K3 w - - 0 1");
  board.pawnHashKey = 0;
  Bitboard attacks = 0;
  EXPECT_EQ(PawnStructureScore(board, attacks), 38);
  EXPECT_EQ(attacks, Squares({"d6", "f6"}));
}

TEST(PawnHash, TableIsPageAlignedAndKeptAcrossClears) {
  PawnHashEntry* table = gPawnTable.entries;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 4096, 0u);
  EXPECT_EQ(gPawnTable.indexMask, 0xFFFFu);
  InitPawnHashTable();
  EXPECT_EQ(gPawnTable.entries, table);
}

TEST(PawnHash, ATableOfItsOwnGivesTheSameScoresUnderItsOwnMask) {
  // A helper thread's smaller table: same scores, entries at key AND its own mask.
  PawnTable small{};
  ASSERT_TRUE(AllocatePawnTable(small, 16));
  EXPECT_EQ(small.indexMask, 15u);
  for (const char* fen : {"4k3/pp3p2/3p4/4P3/8/8/5PP1/4K3 w - - 0 1", "4k3/8/8/4P3/3p4/8/8/4K3 b - - 0 1"}) {
    GameBoard board = BoardFromFEN(fen);
    Bitboard gameAttacks = 0, ownAttacks = 0;
    InitPawnHashTable();
    const int game = PawnStructureScore(board, gameAttacks);
    EXPECT_EQ(PawnStructureScore(board, small, ownAttacks), game) << fen;
    EXPECT_EQ(ownAttacks, gameAttacks) << fen;
    EXPECT_EQ(small.entries[board.pawnHashKey & 15].pawnKey, board.pawnHashKey) << fen;
  }
  FreePawnTable(small);
  EXPECT_EQ(small.entries, nullptr);
}

// Bytes of address space the process holds now (the sanitizers reserve a lot).
rlim_t AddressSpaceInUse() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Keeps the real table reachable while the dying child drops its pointer.
PawnHashEntry* volatile sKeptTable = nullptr;
rlimit sSavedLimit{};

// Runs at exit before the sanitizers' own exit work, which needs room again.
void RestoreAddressSpaceLimit() { setrlimit(RLIMIT_AS, &sSavedLimit); }

TEST(PawnHashDeathTest, FailedAllocationIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ConsoleRedirectForTest("");
        sKeptTable = gPawnTable.entries;
        gPawnTable.entries = nullptr;
        // Room for small blocks only: the 2 MiB table no longer fits.
        getrlimit(RLIMIT_AS, &sSavedLimit);
        std::atexit(RestoreAddressSpaceLimit);
        rlimit limit = sSavedLimit;
        limit.rlim_cur = AddressSpaceInUse() + (1u << 20);
        setrlimit(RLIMIT_AS, &limit);
        InitPawnHashTable();
      },
      ::testing::ExitedWithCode(1), "^InitPawnHashTable failed\nSTOP at line 33\n$");
}

}  // namespace
