// The transposition table: one flat page-aligned block of 16-byte entries in
// buckets of four, so that a bucket is exactly one 64-byte cache line. The
// game wipes it before every search; the engine keeps it through a game.
//
// Searches on several threads share it without locks. An entry is two
// relaxed atomic words: the data (move, age, score, bound, depth) and the
// position key XOR-ed with that data. A reader takes both and XORs them
// back; an entry torn by two threads writing at once gives a key that
// matches neither position and is never used. Every write, the refresh of an
// age by a look-up included, writes both words.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Board.h"

struct PrincipalVariation;

struct TTEntry {
  std::atomic<uint64_t> check;  // key XOR data
  std::atomic<uint64_t> data;   // from the lowest byte: from, to, promotion, age, score (16 bits), bound, depth
};
static_assert(sizeof(TTEntry) == 16, "four entries per cache line");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "an entry's words are plain machine words");

// An entry's fields, read out of its words or to be written into them.
struct TTSlot {
  uint64_t key;    // the whole position key; 0 with an all-zero entry
  Move move;       // from, to, promotion (order 0); from = NoSquare: no move
  uint8_t age;     // sTTClock when last written or found
  int16_t score;
  uint8_t bound;   // 0 none, 1 upper, 2 lower, 3 exact
  int8_t depth;
};

enum TTBound : uint8_t { BoundNone = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

// Scores at least this far from zero are mates, held relative to the stored node.
constexpr int kTTMateScore = 9937;

// The game's table: 32 MiB of entries plus one spare bucket (33,554,496 bytes).
constexpr int kDefaultTTMebibytes = 32;

extern TTEntry* sTT;
extern uint64_t sTTSizeBytes;
// A table of a power-of-two size picks a bucket by masking the key (0 for
// any other size); every size knows its number of buckets.
extern uint64_t sTTIndexMask;
extern uint64_t sTTBucketCount;
// The age clock: only the main thread moves it, between searches.
extern uint8_t sTTClock;

// The block a table of `mebibytes` takes: the entries plus one spare bucket.
uint64_t TranspositionTableBytes(int mebibytes);
// Puts a cleared table of `mebibytes` MiB (at least 1) in place,
// page-aligned, reusing a block of that size. False when the new block
// cannot be had (more than the machine's memory is never tried); the old
// table then stays as it was.
bool TryAllocateTranspositionTable(int mebibytes);
// The same, but a failed allocation prints a message and stops with exit status 1.
void AllocateTranspositionTable(int mebibytes);
// The game's start-up: AllocateTranspositionTable(kDefaultTTMebibytes).
void InitTranspositionTable();
// Zero-fills the whole block and sets sTTClock to 0. No search may be running.
void ClearTranspositionTable();

// The first entry of the key's bucket. A power-of-two table masks the key's
// low bits, as the game's table always has; any other size takes the high
// half of the key times the number of buckets, which spreads the keys evenly.
inline uint64_t TTBucketIndex(uint64_t key) {
  if (sTTIndexMask != 0) [[likely]] {
    return key & sTTIndexMask;
  }
  return static_cast<uint64_t>((static_cast<unsigned __int128>(key) * sTTBucketCount) >> 64) * 4;
}

// The data word's fields.
constexpr int kTTAgeShift = 24;
constexpr uint64_t kTTAgeMask = uint64_t{0xFF} << kTTAgeShift;
inline uint64_t TTData(Move move, uint8_t age, int score, int bound, int depth) {
  return uint64_t{move.from} | uint64_t{move.to} << 8 | uint64_t{move.promotion} << 16 |
         uint64_t{age} << kTTAgeShift | uint64_t{static_cast<uint16_t>(score)} << 32 |
         uint64_t{static_cast<uint8_t>(bound)} << 48 | uint64_t{static_cast<uint8_t>(depth)} << 56;
}
inline Move TTDataMove(uint64_t data) {
  return Move{static_cast<uint8_t>(data), static_cast<uint8_t>(data >> 8), static_cast<uint8_t>(data >> 16), 0};
}
inline uint8_t TTDataAge(uint64_t data) { return static_cast<uint8_t>(data >> kTTAgeShift); }
// The same data with another age: the refresh of a found entry and the sweep of stale ones.
inline uint64_t TTDataWithAge(uint64_t data, uint8_t age) {
  return (data & ~kTTAgeMask) | uint64_t{age} << kTTAgeShift;
}
inline int TTDataScore(uint64_t data) { return static_cast<int16_t>(data >> 32); }
inline int TTDataBound(uint64_t data) { return static_cast<uint8_t>(data >> 48); }
inline int TTDataDepth(uint64_t data) { return static_cast<int8_t>(data >> 56); }

inline uint64_t TTLoadData(const TTEntry& entry) { return entry.data.load(std::memory_order_relaxed); }
// The key the entry holds for `data` (its data word as just loaded).
inline uint64_t TTLoadKey(const TTEntry& entry, uint64_t data) {
  return entry.check.load(std::memory_order_relaxed) ^ data;
}
inline void TTWrite(TTEntry& entry, uint64_t key, uint64_t data) {
  entry.data.store(data, std::memory_order_relaxed);
  entry.check.store(key ^ data, std::memory_order_relaxed);
}

TTSlot ReadTTSlot(const TTEntry& entry);
void WriteTTSlot(TTEntry& entry, const TTSlot& slot);

struct TTProbe {
  bool found;
  bool usable;  // the score may end the node
  int score;    // after the mate adjustment
  Move move;    // from = NoSquare when none; order 0
  int bound;    // the entry's, for the rules that weigh it (BoundNone when none)
  int depth;
};

// Table results lie below the mates, from 9772 to 9900: held relative to the
// stored node under every bound.
constexpr int kTTTablebaseScore = 9772;
constexpr int kTTTablebaseTop = 9900;

inline int TTScoreFromEntry(int score, int bound, int ply) {
  if (score >= kTTTablebaseScore && score <= kTTTablebaseTop) return score - ply;
  if (score <= -kTTTablebaseScore && score >= -kTTTablebaseTop) return score + ply;
  if (bound != BoundExact) return score;
  if (score >= kTTMateScore) return score - ply;
  if (score <= -kTTMateScore) return score + ply;
  return score;
}

inline int TTScoreToEntry(int score, int bound, int ply) {
  if (score >= kTTTablebaseScore && score <= kTTTablebaseTop) return score + ply;
  if (score <= -kTTTablebaseScore && score >= -kTTTablebaseTop) return score - ply;
  if (bound != BoundExact) return score;
  if (score >= kTTMateScore) return score + ply;
  if (score <= -kTTMateScore) return score - ply;
  return score;
}

// Looks the key up in its bucket; a hit refreshes the entry's age. `depth` is
// the node's depth before any check extension, alpha and beta its window.
inline bool LookupInHashTable(uint64_t key, int depth, int alpha, int beta, int ply, TTProbe& probe) {
  TTEntry* bucket = sTT + TTBucketIndex(key);
  for (int i = 0; i < 4; ++i) {
    TTEntry& entry = bucket[i];
    uint64_t data = TTLoadData(entry);
    if (TTLoadKey(entry, data) != key) continue;
    int bound = TTDataBound(data);
    int score = TTScoreFromEntry(TTDataScore(data), bound, ply);
    if (TTDataAge(data) != sTTClock) TTWrite(entry, key, TTDataWithAge(data, sTTClock));
    probe.found = true;
    probe.score = score;
    probe.move = TTDataMove(data);
    probe.bound = bound;
    probe.depth = TTDataDepth(data);
    probe.usable = probe.depth >= depth && ((bound == BoundExact) || (bound == BoundUpper && score <= alpha) ||
                                                  (bound == BoundLower && score >= beta));
    return true;
  }
  probe.found = false;
  probe.usable = false;
  probe.score = 0;
  probe.move = kNoMove;
  probe.bound = BoundNone;
  probe.depth = 0;
  return false;
}

// Stores into the entry with this key, or else into the bucket's stalest and
// then shallowest slot. A bound-0 store onto an existing entry only sets its
// move and age. Returns 0.
inline int SaveInHashTable(uint64_t key, const Move& move, int score, int depth, int ply, int bound) {
  TTEntry* bucket = sTT + TTBucketIndex(key);
  TTEntry* slot = nullptr;
  uint64_t slotData = 0;
  int bestValue = -1;
  TTEntry* victim = bucket;
  for (int i = 0; i < 4; ++i) {
    TTEntry& entry = bucket[i];
    uint64_t data = TTLoadData(entry);
    if (TTLoadKey(entry, data) == key) {
      slot = &entry;
      slotData = data;
      break;
    }
    int value = static_cast<uint8_t>(sTTClock - TTDataAge(data)) * 256 + 255 - TTDataDepth(data);
    if (value > bestValue) {
      bestValue = value;
      victim = &entry;
    }
  }
  uint64_t data;
  if (bound == BoundNone && slot != nullptr) {
    // Score, bound and depth stay as they were.
    data = (slotData & ~uint64_t{0xFFFFFFFF}) | (TTData(move, sTTClock, 0, 0, 0) & 0xFFFFFFFF);
  } else {
    data = TTData(move, sTTClock, TTScoreToEntry(score, bound, ply), bound, depth);
  }
  TTWrite(slot != nullptr ? *slot : *victim, key, data);
  return 0;
}

// Writes move-only entries along `pv` from `board` so that the next iteration
// tries that line first.
void InjectPVMovesIntoHashTable(const GameBoard& board, const PrincipalVariation& pv);
