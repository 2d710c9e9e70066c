/*
 * Checks the transposition table both through the save and lookup calls and through the raw slots
 * of a single bucket. The keys collide on purpose, so a few saves fill a four-slot bucket and a
 * test can say which slot a store took. Table and clock are shared by the whole program: the
 * fixture clears them before each of its tests, and the test that resizes the table must put the
 * normal size back. A test that needs another clock value sets it after clearing, because clearing
 * resets the clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "Console.h"
#include "Fen.h"
#include "Search.h"
#include "SearchTestSupport.h"
#include "TranspositionTable.h"

namespace {

// Keys that share one bucket: equal low 32 bits, different high bits.
constexpr uint64_t kBucketBase = 0x0000000000012344ULL;
// n + 1 keeps the high half nonzero: KeyInBucket(0) is 0x0000000100012344, distinct from
// kBucketBase, which serves only to address the bucket.
uint64_t KeyInBucket(int n) { return kBucketBase | (static_cast<uint64_t>(n + 1) << 32); }

// Points at the first of the bucket's four consecutive entries.
TTEntry* Bucket(uint64_t key) { return sTT + TTBucketIndex(key); }
// Slot i of the key's bucket as its words read.
TTSlot SlotOf(uint64_t key, int i) { return ReadTTSlot(Bucket(key)[i]); }

// Used for inspection because LookupInHashTable would change the age and convert mate scores.
std::optional<TTSlot> Find(uint64_t key) { return StoredEntry(key); }

// Initialised before the test environments are set up, so MoveByName must not depend on tables
// they fill.
const Move kE2E4 = MoveByName("e2e4");
const Move kG1F3 = MoveByName("g1f3");

class TranspositionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTranspositionTable();
    // Cleared slots have age 0, so a clock of 1 makes them staler than anything a test stores. At
    // clock 0 an empty slot and a fresh depth 0 entry would tie.
    sTTClock = 1;
  }
};

TEST_F(TranspositionTable, LayoutOfTheGameTable) {
  // 2,097,152 entries of 16 bytes make 33,554,432 bytes, and 64 more hold one spare bucket.
  EXPECT_EQ(sTTSizeBytes, 33554496u);
  EXPECT_EQ(sTTIndexMask, 0x1FFFFCu);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sTT) % 4096, 0u);
  // The highest bucket ends at entry 2,097,151; every bucket starts on a cache line.
  EXPECT_EQ(TTBucketIndex(~0ULL), 2097148u);
  // 0x77 ends in binary 11; the mask drops those two bits, leaving the index of a bucket's first
  // entry.
  EXPECT_EQ(TTBucketIndex(0x12345677ULL) % 4, 0u);
}

TEST_F(TranspositionTable, ClearingZeroesEverythingAndTheClock) {
  SaveInHashTable(KeyInBucket(0), kE2E4, 55, 6, 0, BoundExact);
  // No key maps here, so a save could not dirty this entry; it has to be written directly to show
  // that clearing covers the full allocation.
  TTWrite(sTT[2097155], 99, 1);  // the spare entry past the last bucket
  sTTClock = 17;
  ClearTranspositionTable();
  EXPECT_EQ(sTTClock, 0);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(sTT);
  size_t nonZero = 0;
  // Each comparison adds 0 or 1, so a failure reports one count instead of millions of separate
  // mismatches.
  for (size_t i = 0; i < sTTSizeBytes; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
}

TEST_F(TranspositionTable, ResizingKeepsTheBucketLayout) {
  AllocateTranspositionTable(1);
  EXPECT_EQ(sTTSizeBytes, 1048576u + 64);
  // 1 MiB holds 65,536 entries; subtracting 4 gives a mask that also clears the two slot bits.
  EXPECT_EQ(sTTIndexMask, 65536u - 4);
  AllocateTranspositionTable(3);  // not a power of two: no mask, 49,152 buckets
  EXPECT_EQ(sTTSizeBytes, 3145728u + 64);
  EXPECT_EQ(sTTIndexMask, 0u);
  EXPECT_EQ(sTTBucketCount, 49152u);
  // Restores the normal size, on which the layout and clearing tests depend whatever order they
  // run in.
  InitTranspositionTable();
  EXPECT_EQ(sTTSizeBytes, 33554496u);
  EXPECT_EQ(sTTIndexMask, 0x1FFFFCu);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sTT) % 4096, 0u);
}

#ifndef QUENLARK_SANITIZED
// The sanitizer's allocator ends the program by itself on a request this large.
TEST(TranspositionTableDeathTest, AllocationFailureStopsWithStatusOne) {
  // The statement runs in a child process, so its exit does not end the test program. The size is
  // in MiB: 1 << 30 of them is 2^50 bytes.
  EXPECT_EXIT(
      {
        ConsoleRedirectForTest("");
        AllocateTranspositionTable(1 << 30);
      },
      ::testing::ExitedWithCode(1), "Not enough memory for the transposition table");
}
#endif

// held is the score as stored in the slot, readBack the score a lookup at lookupPly returns.
struct MateCase {
  int score;
  int bound;
  int storePly;
  int lookupPly;
  int held;
  int readBack;
};

// An exact mate score moves away from zero by the storing ply and back by the reading ply: 9990
// stored at ply 5 is held as 9995 and reads as 9993 at ply 2. The cases put the threshold between
// 9936, left alone, and 9937, adjusted. Lower and upper bounds keep their score even in the mate
// range.
TEST_F(TranspositionTable, MateScoresAreHeldRelativeToTheNode) {
  const MateCase cases[] = {
      {9990, BoundExact, 5, 2, 9995, 9993},   {-9990, BoundExact, 5, 2, -9995, -9993},
      {9990, BoundLower, 5, 2, 9990, 9990},   {9990, BoundUpper, 5, 9, 9990, 9990},
      {-9937, BoundExact, 4, 0, -9941, -9941}, {-9936, BoundExact, 4, 0, -9936, -9936},
      {9937, BoundExact, 3, 1, 9940, 9939},   {9936, BoundExact, 3, 1, 9936, 9936},
      {250, BoundExact, 7, 1, 250, 250},
  };
  for (const MateCase& c : cases) {
    ClearTranspositionTable();
    sTTClock = 1;
    uint64_t key = KeyInBucket(0);
    SaveInHashTable(key, kE2E4, c.score, 6, c.storePly, c.bound);
    ASSERT_TRUE(Find(key));
    EXPECT_EQ(Find(key)->score, c.held) << c.score << " bound " << c.bound;
    TTProbe probe;
    // The result says that the key was found; whether the score may be used is reported separately
    // in probe.usable.
    ASSERT_TRUE(LookupInHashTable(key, 1, -32000, 32000, c.lookupPly, probe));
    EXPECT_EQ(probe.score, c.readBack) << c.score << " bound " << c.bound;
  }
}

struct BoundCase {
  int bound;
  int entryDepth;
  int lookupDepth;
  int alpha;
  int beta;
  bool usable;
};

// The entry must be at least as deep as the lookup asks. Then an exact score serves for any
// window, even 200 to 300; an upper bound needs score <= alpha, so alpha 100 passes and 99 does
// not; a lower bound needs score >= beta, so beta 100 passes and 101 does not. BoundNone is
// refused on both sides of the window.
TEST_F(TranspositionTable, WhenAStoredScoreMayEndANode) {
  // The entry's score is 100 throughout.
  const BoundCase cases[] = {
      {BoundExact, 3, 3, -50, 50, true},   {BoundExact, 3, 4, -50, 50, false}, {BoundExact, 5, 4, 200, 300, true},
      {BoundUpper, 3, 3, 100, 200, true},  {BoundUpper, 3, 3, 99, 200, false}, {BoundUpper, 2, 3, 150, 200, false},
      {BoundLower, 3, 3, 0, 100, true},    {BoundLower, 3, 3, 0, 101, false},  {BoundLower, 3, 2, -10, 10, true},
      {BoundNone, 3, 0, 500, 600, false},  {BoundNone, 3, 0, -600, -500, false},
  };
  for (const BoundCase& c : cases) {
    ClearTranspositionTable();
    sTTClock = 1;
    uint64_t key = KeyInBucket(2);
    SaveInHashTable(key, kG1F3, 100, c.entryDepth, 0, c.bound);
    TTProbe probe;
    ASSERT_TRUE(LookupInHashTable(key, c.lookupDepth, c.alpha, c.beta, 0, probe));
    EXPECT_EQ(probe.usable, c.usable) << "bound " << c.bound << " depth " << c.entryDepth << "/" << c.lookupDepth
                                      << " window " << c.alpha << "," << c.beta;
    // The move comes back whether or not the score is usable.
    EXPECT_TRUE(SameMove(probe.move, kG1F3));
    EXPECT_EQ(probe.move.order, 0);
  }
}

TEST_F(TranspositionTable, MissAndHitRefreshingTheAge) {
  TTProbe probe;
  EXPECT_FALSE(LookupInHashTable(KeyInBucket(0), 1, -32000, 32000, 0, probe));
  // A miss also has to reset the move, so that a caller reusing a probe sees no move from an
  // earlier lookup.
  EXPECT_EQ(probe.move.from, NoSquare);
  SaveInHashTable(KeyInBucket(0), kE2E4, 10, 2, 0, BoundLower);
  sTTClock = 9;
  // Depth 2 is too shallow for a request of 5, yet the hit still refreshes the age from 1 to 9.
  ASSERT_TRUE(LookupInHashTable(KeyInBucket(0), 5, -32000, 32000, 0, probe));
  EXPECT_FALSE(probe.usable);
  // The refresh rewrites both words: the entry still passes its key check.
  ASSERT_TRUE(Find(KeyInBucket(0)));
  EXPECT_EQ(Find(KeyInBucket(0))->age, 9);
  EXPECT_EQ(Find(KeyInBucket(0))->score, 10);
  EXPECT_TRUE(LookupInHashTable(KeyInBucket(0), 1, -32000, 32000, 0, probe));
  EXPECT_FALSE(LookupInHashTable(KeyInBucket(1), 1, -32000, 32000, 0, probe));
}

TEST_F(TranspositionTable, StoringAKeyAlreadyInTheBucketUpdatesItsSlot) {
  // Three saves take slots 0 to 2 in order and leave slot 3 empty, giving the next store a
  // tempting wrong place to go.
  for (int n = 0; n < 3; ++n) SaveInHashTable(KeyInBucket(n), kE2E4, n, 4, 0, BoundExact);
  EXPECT_EQ(SlotOf(kBucketBase, 2).key, KeyInBucket(2));
  SaveInHashTable(KeyInBucket(2), kG1F3, 77, 8, 0, BoundLower);
  int copies = 0;
  for (int i = 0; i < 4; ++i) copies += SlotOf(kBucketBase, i).key == KeyInBucket(2);
  EXPECT_EQ(copies, 1);
  const TTSlot slot = SlotOf(kBucketBase, 2);
  EXPECT_EQ(slot.score, 77);
  EXPECT_EQ(slot.depth, 8);
  EXPECT_EQ(slot.bound, BoundLower);
  EXPECT_EQ(slot.move.from, kG1F3.from);
  EXPECT_EQ(SlotOf(kBucketBase, 3).key, 0u);  // the free slot stayed free
}

TEST_F(TranspositionTable, AnEntryTornBetweenTwoWritesIsNeverUsed) {
  // Two threads writing one slot at once can leave the data word of one
  // write beside the check word of the other: neither key finds it.
  const uint64_t a = KeyInBucket(0);
  const uint64_t b = KeyInBucket(1);
  for (bool dataTorn : {true, false}) {
    ClearTranspositionTable();
    sTTClock = 1;
    SaveInHashTable(a, kE2E4, 55, 6, 0, BoundExact);
    SaveInHashTable(b, kG1F3, -20, 3, 0, BoundLower);
    TTEntry* bucket = Bucket(a);
    ASSERT_EQ(SlotOf(a, 0).key, a);
    ASSERT_EQ(SlotOf(a, 1).key, b);
    if (dataTorn) {
      // Slot 0 now pairs b's data with a's check word; the other pass makes the opposite pairing.
      bucket[0].data.store(bucket[1].data.load());
    } else {
      bucket[0].check.store(bucket[1].check.load());
    }
    TTProbe probe;
    EXPECT_FALSE(LookupInHashTable(a, 1, -32000, 32000, 0, probe)) << dataTorn;
    EXPECT_EQ(probe.move.from, NoSquare);
    // Slot 1 is intact, so b must be found there. The score of -20 shows that the damaged slot 0,
    // which may hold a's 55, was not taken for it.
    ASSERT_TRUE(LookupInHashTable(b, 1, -32000, 32000, 0, probe)) << dataTorn;
    EXPECT_EQ(probe.score, -20);
    EXPECT_TRUE(SameMove(probe.move, kG1F3));
  }
}

struct ReplacementCase {
  const char* what;
  int ages[4];
  int depths[4];
  int victim;
};

// Staleness is the clock minus the age, modulo 256: at clock 5 an age of 250 is 11 steps old.
// Depth decides only between equally stale slots, and the first slot wins a full tie.
TEST_F(TranspositionTable, ReplacementTakesTheStalestThenTheShallowest) {
  const ReplacementCase cases[] = {
      {"all current: smallest depth", {5, 5, 5, 5}, {5, 3, 7, 4}, 1},
      {"all current: equal depths, first", {5, 5, 5, 5}, {6, 2, 2, 9}, 1},
      {"an older slot goes first, however deep", {5, 4, 5, 5}, {0, 30, 0, 0}, 1},
      {"the oldest of several", {3, 4, 1, 5}, {0, 0, 20, 0}, 2},
      {"age wraps modulo 256", {250, 5, 5, 5}, {1, 1, 1, 1}, 0},
      {"negative depth counts as shallower", {5, 5, 5, 5}, {0, 0, -1, 0}, 2},
  };
  for (const ReplacementCase& c : cases) {
    ClearTranspositionTable();
    sTTClock = 5;
    TTEntry* bucket = Bucket(kBucketBase);
    for (int i = 0; i < 4; ++i) {
      // Written directly because SaveInHashTable would stamp the current clock and choose the slot
      // itself.
      WriteTTSlot(bucket[i], TTSlot{KeyInBucket(i), kE2E4, static_cast<uint8_t>(c.ages[i]), 0, BoundExact,
                                    static_cast<int8_t>(c.depths[i])});
    }
    // This key is not in the full bucket, so the store has to evict an entry rather than update
    // one.
    uint64_t newKey = KeyInBucket(9);
    SaveInHashTable(newKey, kE2E4, 12, 3, 0, BoundExact);
    EXPECT_EQ(SlotOf(kBucketBase, c.victim).key, newKey) << c.what;
    EXPECT_EQ(SlotOf(kBucketBase, c.victim).age, 5) << c.what;
    for (int i = 0; i < 4; ++i) {
      if (i != c.victim) {
        EXPECT_EQ(SlotOf(kBucketBase, i).key, KeyInBucket(i)) << c.what;
      }
    }
  }
}

TEST_F(TranspositionTable, NeverUsedSlotIsTheFirstVictim) {
  sTTClock = 1;
  // Depth 0 at clock 1 leaves the empty slot no shallower than the others; its age of 0 is what
  // makes it the victim.
  for (int i = 0; i < 3; ++i) SaveInHashTable(KeyInBucket(i), kE2E4, 0, 0, 0, BoundExact);
  EXPECT_EQ(SlotOf(kBucketBase, 3).key, 0u);
  SaveInHashTable(KeyInBucket(7), kE2E4, 0, 0, 0, BoundExact);
  EXPECT_EQ(SlotOf(kBucketBase, 3).key, KeyInBucket(7));
}

// A move-only store passes zeros for score and depth, which must not wipe out a searched result.
// The held score stays 9994, the original 9990 plus ply 4.
TEST_F(TranspositionTable, BoundZeroStoreOnAnExistingEntryChangesOnlyMoveAndAge) {
  uint64_t key = KeyInBucket(1);
  SaveInHashTable(key, kE2E4, 9990, 7, 4, BoundExact);
  sTTClock = 3;
  SaveInHashTable(key, kG1F3, 0, 0, 0, BoundNone);
  const std::optional<TTSlot> slot = Find(key);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->move.from, kG1F3.from);
  EXPECT_EQ(slot->move.to, kG1F3.to);
  EXPECT_EQ(slot->age, 3);
  EXPECT_EQ(slot->score, 9994);
  EXPECT_EQ(slot->bound, BoundExact);
  EXPECT_EQ(slot->depth, 7);
}

// Each pv move belongs to the position before it, so moves[i] is looked up under history[i]. At
// ply 1 the stored d7d5 differs from the pv's e7e5, which makes the replacement visible.
TEST_F(TranspositionTable, PVInjectionLeavesMoveOnlyEntriesAlongTheLine) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kStandardStartFEN));
  ASSERT_TRUE(PlayOnLine(line, "e2e4 e7e5 g1f3"));
  const GameBoard& root = line.history[0];
  // The position after 1. e4 already has a searched entry: it keeps score, bound and depth.
  SaveInHashTable(line.history[1].hashKey, MoveByName("d7d5"), 42, 5, 1, BoundLower);
  PrincipalVariation pv{};
  pv.count = 3;
  pv.moves[0] = MoveByName("e2e4");
  pv.moves[1] = MoveByName("e7e5");
  pv.moves[2] = MoveByName("g1f3");
  InjectPVMovesIntoHashTable(root, pv);
  for (int i = 0; i < 3; ++i) {
    const std::optional<TTSlot> slot = Find(line.history[i].hashKey);
    ASSERT_TRUE(slot) << "ply " << i;
    EXPECT_EQ(slot->move.from, pv.moves[i].from) << "ply " << i;
    EXPECT_EQ(slot->move.to, pv.moves[i].to) << "ply " << i;
    EXPECT_EQ(slot->age, 1);
    if (i == 1) {
      EXPECT_EQ(slot->score, 42);
      EXPECT_EQ(slot->bound, BoundLower);
      EXPECT_EQ(slot->depth, 5);
    } else {
      EXPECT_EQ(slot->score, 0);
      EXPECT_EQ(slot->bound, BoundNone);
      EXPECT_EQ(slot->depth, 0);
    }
  }
  // Nothing for the position after the last pv move.
  EXPECT_FALSE(Find(line.history[3].hashKey));
  // The root record itself is untouched.
  EXPECT_EQ(line.history[0].hashKey, root.hashKey);
}

// With no moves there is nothing to store, not even an entry for the root.
TEST_F(TranspositionTable, EmptyPVInjectsNothing) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kStandardStartFEN));
  PrincipalVariation pv{};
  pv.count = 0;
  InjectPVMovesIntoHashTable(line.Now(), pv);
  EXPECT_FALSE(Find(line.Now().hashKey));
}

}  // namespace
