// The hash table of search results: one entry per index (the key's low 18
// bits), a store always overwrites, a lookup is a single probe. Win and loss
// scores of exact entries are kept relative to the stored node, not the root.
#pragma once

#include <cstdint>

struct HashEntry {
  uint64_t key;
  int64_t score;
  uint8_t bound;  // 0 empty, kUpperBound, kLowerBound or kExactBound
  int8_t depth;   // remaining depth of the search that stored it
};
static_assert(sizeof(HashEntry) == 24, "the table is 262,144 entries of 24 bytes");

constexpr int kHashEntries = 262144;
constexpr uint64_t kHashIndexMask = kHashEntries - 1;
constexpr uint8_t kUpperBound = 1;
constexpr uint8_t kLowerBound = 2;
constexpr uint8_t kExactBound = 3;
// Every win or loss is at least this far from zero: a game has at most 42 moves.
constexpr int64_t kMateThreshold = 958;

extern HashEntry sTT[kHashEntries];

void ClearHashTable();

// Starts loading the entry for key into the cache; changes nothing.
inline void PrefetchHashEntry(uint64_t key) { __builtin_prefetch(&sTT[key & kHashIndexMask]); }

inline void SaveInHashTable(uint64_t key, int64_t score, int depth, int ply, uint8_t bound) {
  if (bound == kExactBound) {
    if (score >= kMateThreshold)
      score += ply;
    else if (score <= -kMateThreshold)
      score -= ply;
  }
  HashEntry& entry = sTT[key & kHashIndexMask];
  entry.key = key;
  entry.score = score;
  entry.bound = bound;
  entry.depth = static_cast<int8_t>(depth);
}

// True when the entry for key may replace a search of `depth` in the window; the
// score is handed back whenever the key matches.
inline bool LookupInHashTable(uint64_t key, int64_t alpha, int64_t beta, int depth, int ply, int64_t& score) {
  const HashEntry& entry = sTT[key & kHashIndexMask];
  if (entry.key != key) return false;
  int64_t s = entry.score;
  if (entry.bound == kExactBound) {
    if (s >= kMateThreshold)
      s -= ply;
    else if (s <= -kMateThreshold)
      s += ply;
  }
  score = s;
  if (entry.depth < depth) return false;
  return entry.bound == kExactBound || (entry.bound == kUpperBound && s <= alpha) ||
         (entry.bound == kLowerBound && s >= beta);
}
