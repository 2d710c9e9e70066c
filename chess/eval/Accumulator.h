// The network's first layer kept along the search path: one pair of
// accumulators (one per colour's view) for each ply of a thread's search,
// beside the position records rather than inside them, so that copying a
// record costs what it did. A child's pair is its parent's plus and minus the
// few inputs that changed. A view whose king changed bucket or mirror side,
// and a position without a usable parent, are refreshed: from scratch for a
// network without king buckets, else from the thread's last accumulator of
// that view, bucket and side plus the men that differ from it.
#pragma once

#include <cstdint>

#include "Board.h"
#include "NetworkFile.h"

struct AccumulatorEntry {
  // By colour of the view: [Black], [White]; the first gNetwork.shape.hidden lanes are used.
  alignas(64) int16_t values[2][kMaxNetworkHidden];
  // The men the values were made for: the piece type on each square, the
  // white men and the network they came from. A pair is reused only for a
  // record with exactly these men, so a stale entry can never be read.
  uint8_t squares[64];
  Bitboard whiteMen;
  uint32_t generation;  // gNetworkGeneration when made; 0 never matches
  // What each view's own king chose (its bucket and mirroring): a child
  // whose king chose otherwise refreshes that view.
  NetworkView views[2];
  int outputBucket;  // chosen by the number of men
};

// Plies 0 to kAccumulatorPlies - 1; deeper positions are refreshed in the last slot.
constexpr int kAccumulatorPlies = 128;

// The last accumulator of one view for one king bucket and mirror side, and
// the men it was made for. Used only by networks whose views depend on the
// king; an entry of another network is never read (its generation differs).
struct KingBucketEntry {
  alignas(64) int16_t values[kMaxNetworkHidden];
  Bitboard men[2][6];   // by colour, type - 1
  uint32_t generation;  // gNetworkGeneration when made; 0 never matches
};

struct AccumulatorStack {
  AccumulatorEntry ply[kAccumulatorPlies];
  // By view's colour, king bucket and mirroring (files e..h): 64 entries, 136 KiB.
  KingBucketEntry refreshes[2][kMaxKingBuckets][2];
};

inline Bitboard WhiteMen(const GameBoard& board) {
  return board.side[0].colour == White ? board.side[0].pieces : board.side[1].pieces;
}

// Both views of `board` computed from its men alone.
void RefreshAccumulator(const GameBoard& board, AccumulatorEntry& entry);

// The accumulators of `board` at `ply` of a search whose earlier plies hold
// its ancestors (board.parent, its parent ...): found, or made from the
// nearest ancestor's, or refreshed. The result may be an ancestor's entry when
// the men are the same (a null move).
const AccumulatorEntry& AccumulatorFor(AccumulatorStack& stack, const GameBoard& board, int ply);

// Every entry unusable, the refreshes' too (a new search's stack, or after a test changed the men by hand).
void ClearAccumulatorStack(AccumulatorStack& stack);
