// Stores and lookups of the hash table: placement, win-distance adjustment, usability.
#include <gtest/gtest.h>

#include "HashTable.h"

namespace {

class FourfallHashTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearHashTable(); }
};

TEST_F(FourfallHashTableTest, TableIsAFixedBlockOfTwentyFourByteEntries) {
  EXPECT_EQ(sizeof sTT, 6291456u);
  SaveInHashTable(0x123456789ULL, 5, 3, 1, kExactBound);
  const HashEntry& entry = sTT[0x123456789ULL & 0x3FFFF];
  EXPECT_EQ(entry.key, 0x123456789ULL);
  EXPECT_EQ(entry.score, 5);
  EXPECT_EQ(entry.depth, 3);
  EXPECT_EQ(entry.bound, kExactBound);
  ClearHashTable();
  EXPECT_EQ(entry.key, 0u);
  EXPECT_EQ(entry.bound, 0);
}

TEST_F(FourfallHashTableTest, ExactWinAndLossScoresAreKeptRelativeToTheNode) {
  struct Case {
    int64_t score;
    uint8_t bound;
    int storePly;
    int64_t stored;
    int lookPly;
    int64_t found;
  } cases[] = {
      {990, kExactBound, 4, 994, 2, 992},
      {-990, kExactBound, 4, -994, 2, -992},
      {958, kExactBound, 3, 961, 3, 958},
      {957, kExactBound, 3, 957, 1, 957},  // below the win range: unchanged
      {-957, kExactBound, 3, -957, 1, -957},
      {990, kLowerBound, 4, 990, 2, 990},  // bounds are stored as they are
      {-990, kUpperBound, 4, -990, 2, -990},
      {12, kExactBound, 7, 12, 2, 12},
  };
  for (const Case& c : cases) {
    const uint64_t key = 0xABCDEF0123ULL;
    SaveInHashTable(key, c.score, 6, c.storePly, c.bound);
    EXPECT_EQ(sTT[key & 0x3FFFF].score, c.stored) << c.score;
    int64_t found = 0;
    LookupInHashTable(key, -2000, 2000, 1, c.lookPly, found);
    EXPECT_EQ(found, c.found) << c.score;
  }
}

TEST_F(FourfallHashTableTest, EntryIsUsableOnlyDeepEnoughAndInsideItsBound) {
  struct Case {
    uint8_t bound;
    int storedDepth;
    int depth;
    int64_t alpha, beta;
    bool usable;
  } cases[] = {
      {kExactBound, 5, 6, -50, 50, false},  // not deep enough
      {kExactBound, 5, 5, -50, 50, true},  {kExactBound, 5, 4, -50, 50, true},
      {kUpperBound, 5, 5, 9, 50, false},  // an upper bound of 10 needs alpha >= 10
      {kUpperBound, 5, 5, 10, 50, true},   {kUpperBound, 5, 5, 11, 50, true},
      {kLowerBound, 5, 5, -50, 11, false},  // a lower bound of 10 needs beta <= 10
      {kLowerBound, 5, 5, -50, 10, true},  {kLowerBound, 5, 5, -50, 9, true},
      {kLowerBound, 4, 5, -50, 9, false},
  };
  for (const Case& c : cases) {
    const uint64_t key = 0x5A5A5A5A5ULL;
    SaveInHashTable(key, 10, c.storedDepth, 2, c.bound);
    int64_t score = 0;
    EXPECT_EQ(LookupInHashTable(key, c.alpha, c.beta, c.depth, 2, score), c.usable)
        << int(c.bound) << " " << c.depth << " " << c.alpha << " " << c.beta;
    EXPECT_EQ(score, 10);  // handed back whether usable or not
  }
}

TEST_F(FourfallHashTableTest, OneEntryPerIndexAndAStoreAlwaysReplaces) {
  const uint64_t key = 0x40001ULL;
  const uint64_t sameIndex = key + (1ULL << 18);
  SaveInHashTable(key, 7, 9, 1, kExactBound);
  int64_t score = -1;
  EXPECT_FALSE(LookupInHashTable(sameIndex, -2000, 2000, 1, 1, score));
  EXPECT_EQ(score, -1);  // another key: nothing handed back

  SaveInHashTable(sameIndex, 3, 1, 1, kUpperBound);  // shallower, still replaces
  EXPECT_FALSE(LookupInHashTable(key, -2000, 2000, 1, 1, score));
  EXPECT_TRUE(LookupInHashTable(sameIndex, 3, 2000, 1, 1, score));
  EXPECT_EQ(score, 3);

  // A cleared entry matches key 0 but has no bound, so it is never usable.
  ClearHashTable();
  EXPECT_FALSE(LookupInHashTable(0, -2000, 2000, 0, 0, score));
}

}  // namespace
