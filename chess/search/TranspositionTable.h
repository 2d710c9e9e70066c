// The transposition table: one flat page-aligned block of 16-byte entries in
// buckets of four, so that a bucket is exactly one 64-byte cache line. It
// lives for one computer move: it is wiped before every search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Board.h"

struct PrincipalVariation;

struct TTEntry {
  uint64_t key;        // the whole position key
  uint8_t move[3];     // from, to, promotion; from = NoSquare: no move
  uint8_t age;         // sTTClock when last written or found
  int16_t score;
  uint8_t bound;       // 0 none, 1 upper, 2 lower, 3 exact
  int8_t depth;
};
static_assert(sizeof(TTEntry) == 16, "four entries per cache line");
static_assert(offsetof(TTEntry, move) == 8 && offsetof(TTEntry, age) == 11 && offsetof(TTEntry, score) == 12 &&
              offsetof(TTEntry, bound) == 14 && offsetof(TTEntry, depth) == 15);

enum TTBound : uint8_t { BoundNone = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

// Scores at least this far from zero are mates, held relative to the stored node.
constexpr int kTTMateScore = 9937;

// The game's table: 32 MiB of entries plus one spare bucket (33,554,496 bytes).
constexpr int kDefaultTTMebibytes = 32;

extern TTEntry* sTT;
extern uint64_t sTTSizeBytes;
extern uint64_t sTTIndexMask;
extern uint8_t sTTClock;

// The largest power of two not above `mebibytes` (which must be at least 1).
int RoundDownToPowerOfTwo(int mebibytes);
// The block a table of `mebibytes` (a power of two) takes: the entries plus one spare bucket.
uint64_t TranspositionTableBytes(int mebibytes);
// Puts a cleared table of `mebibytes` MiB (rounded down to a power of two, at
// least 1) in place, page-aligned, reusing a block of that size. False when
// the new block cannot be had; the old table then stays as it was.
bool TryAllocateTranspositionTable(int mebibytes);
// The same, but a failed allocation prints a message and stops with exit status 1.
void AllocateTranspositionTable(int mebibytes);
// The game's start-up: AllocateTranspositionTable(kDefaultTTMebibytes).
void InitTranspositionTable();
// Zero-fills the whole block and sets sTTClock to 0.
void ClearTranspositionTable();

inline uint32_t TTBucketIndex(uint64_t key) {
  return static_cast<uint32_t>(key) & static_cast<uint32_t>(sTTIndexMask);
}

struct TTProbe {
  bool found;
  bool usable;  // the score may end the node
  int score;    // after the mate adjustment
  Move move;    // from = NoSquare when none; order 0
};

inline int TTScoreFromEntry(int score, int bound, int ply) {
  if (bound != BoundExact) return score;
  if (score >= kTTMateScore) return score - ply;
  if (score <= -kTTMateScore) return score + ply;
  return score;
}

inline int TTScoreToEntry(int score, int bound, int ply) {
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
    if (entry.key != key) continue;
    int bound = entry.bound;
    int score = TTScoreFromEntry(entry.score, bound, ply);
    entry.age = sTTClock;
    probe.found = true;
    probe.score = score;
    probe.move = Move{entry.move[0], entry.move[1], entry.move[2], 0};
    probe.usable = entry.depth >= depth && ((bound == BoundExact) || (bound == BoundUpper && score <= alpha) ||
                                            (bound == BoundLower && score >= beta));
    return true;
  }
  probe.found = false;
  probe.usable = false;
  probe.score = 0;
  probe.move = kNoMove;
  return false;
}

// Stores into the entry with this key, or else into the bucket's stalest and
// then shallowest slot. A bound-0 store onto an existing entry only sets its
// move and age. Returns 0.
inline int SaveInHashTable(uint64_t key, const Move& move, int score, int depth, int ply, int bound) {
  TTEntry* bucket = sTT + TTBucketIndex(key);
  TTEntry* slot = nullptr;
  int bestValue = -1;
  TTEntry* victim = bucket;
  for (int i = 0; i < 4; ++i) {
    TTEntry& entry = bucket[i];
    if (entry.key == key) {
      slot = &entry;
      break;
    }
    int value = static_cast<uint8_t>(sTTClock - entry.age) * 256 + 255 - entry.depth;
    if (value > bestValue) {
      bestValue = value;
      victim = &entry;
    }
  }
  bool existing = slot != nullptr;
  if (!existing) {
    slot = victim;
    slot->key = key;
  }
  slot->age = sTTClock;
  slot->move[0] = move.from;
  slot->move[1] = move.to;
  slot->move[2] = move.promotion;
  if (bound == BoundNone && existing) return 0;
  slot->score = static_cast<int16_t>(TTScoreToEntry(score, bound, ply));
  slot->bound = static_cast<uint8_t>(bound);
  slot->depth = static_cast<int8_t>(depth);
  return 0;
}

// Writes move-only entries along `pv` from `board` so that the next iteration
// tries that line first.
void InjectPVMovesIntoHashTable(const GameBoard& board, const PrincipalVariation& pv);
