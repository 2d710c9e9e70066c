#include "Accumulator.h"

#include <cstring>

#include "NetworkKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Types and white men together also fix the black men: they stand on the occupied squares outside
// whiteMen.
bool SameMen(const AccumulatorEntry& entry, const GameBoard& board) {
  return entry.generation == gNetworkGeneration && entry.whiteMen == WhiteMen(board) &&
         std::memcmp(entry.squares, board.squares, 64) == 0;
}

// The view of `colour` as its own king on `board` chooses it.
NetworkView ViewOf(const GameBoard& board, int colour) {
  const int king = board.side[board.side[0].colour == colour ? 0 : 1].kingSquare;
  return NetworkViewOf(gNetwork.shape, colour, king);
}

bool SameView(const NetworkView& a, const NetworkView& b) { return a.base == b.base && a.flip == b.flip; }

void RecordMen(const GameBoard& board, AccumulatorEntry& entry) {
  std::memcpy(entry.squares, board.squares, 64);
  entry.whiteMen = WhiteMen(board);
  entry.generation = gNetworkGeneration;
  entry.outputBucket =
      gNetwork.shape.outputBuckets == 1
          ? 0
          : NetworkOutputBucket(gNetwork.shape, PopCount(board.side[0].pieces | board.side[1].pieces));
}

// The men of one colour and type of a side.
Bitboard MenOf(const BoardSide& side, int type) {
  return type == King ? (Bitboard{1} << side.kingSquare) & side.pieces : side.byType[type - 1];
}

// One view of `board` from its men alone.
void RefreshView(const GameBoard& board, int view, const NetworkView& seen, AccumulatorEntry& entry) {
  const int16_t* added[kMaxAccumulatorRows];
  int count = 0;
  for (int s = 0; s < 2; ++s) {
    const BoardSide& side = board.side[s];
    for (int type = Pawn; type <= King; ++type) {
      Bitboard men = MenOf(side, type);
      while (men) {
        const int square = PopLowestSquare(men);
        added[count] = NetworkRow(gNetwork, NetworkViewInput(seen, view, side.colour, type, square));
        // 32 men at most on a board; a record with more is cut off rather than overrun.
        if (++count == kMaxAccumulatorRows) break;
      }
      if (count == kMaxAccumulatorRows) break;
    }
    if (count == kMaxAccumulatorRows) break;
  }
  gNetworkKernels->update(gNetwork.featureBias, entry.values[view], added, count, nullptr, 0,
                          gNetwork.shape.hidden);
  entry.views[view] = seen;
}

// One view of `board` from the thread's last accumulator of that view, king
// bucket and side: its men taken away and the board's added where they differ.
// The sums wrap at 16 bits in any order, so the lanes are a refresh's.
void RefreshViewFromCache(AccumulatorStack& stack, const GameBoard& board, int view, const NetworkView& seen,
                          AccumulatorEntry& entry) {
  // More than 32 men: the refresh's cut-off, rather than rows past the lists.
  if (PopCount(board.side[0].pieces | board.side[1].pieces) > kMaxAccumulatorRows) {
    RefreshView(board, view, seen, entry);
    return;
  }
  KingBucketEntry& cached =
      stack.refreshes[view][seen.base / kNetworkPieceInputs][(seen.flip & 7) != 0 ? 1 : 0];
  const int hidden = gNetwork.shape.hidden;
  if (cached.generation != gNetworkGeneration || cached.generation == 0) {
    std::memcpy(cached.values, gNetwork.featureBias, sizeof(int16_t) * static_cast<size_t>(hidden));
    std::memset(cached.men, 0, sizeof cached.men);
    cached.generation = gNetworkGeneration;
  }
  const int16_t* added[kMaxAccumulatorRows];
  const int16_t* removed[kMaxAccumulatorRows];
  int addedCount = 0, removedCount = 0;
  for (const BoardSide& side : board.side) {
    for (int type = Pawn; type <= King; ++type) {
      Bitboard& had = cached.men[side.colour][type - 1];
      const Bitboard now = MenOf(side, type);
      // At most 32 of each: the board's men, and the men of the board the entry was made for.
      for (Bitboard gone = had & ~now; gone;) {
        removed[removedCount++] =
            NetworkRow(gNetwork, NetworkViewInput(seen, view, side.colour, type, PopLowestSquare(gone)));
      }
      for (Bitboard come = now & ~had; come;) {
        added[addedCount++] =
            NetworkRow(gNetwork, NetworkViewInput(seen, view, side.colour, type, PopLowestSquare(come)));
      }
      had = now;
    }
  }
  gNetworkKernels->update(cached.values, entry.values[view], added, addedCount, removed, removedCount,
                          hidden);
  std::memcpy(cached.values, entry.values[view], sizeof(int16_t) * static_cast<size_t>(hidden));
  entry.views[view] = seen;
}

// Squares whose piece type differs between the two boards.
Bitboard DifferentTypes(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  Bitboard same = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i));
    same |= static_cast<Bitboard>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))) << (16 * i);
  }
  return ~same;
#else
  Bitboard different = 0;
  for (int s = 0; s < 64; ++s) {
    if (a[s] != b[s]) different |= Bitboard{1} << s;
  }
  return different;
#endif
}

// Both views of `board`: with one king bucket and no mirroring (KingViews
// false) they are the same for every position.
template <bool KingViews>
void ViewsOf(const GameBoard& board, NetworkView* views) {
  if (KingViews) {
    views[Black] = ViewOf(board, Black);
    views[White] = ViewOf(board, White);
  } else {
    views[Black] = {0, 56};
    views[White] = {0, 0};
  }
}

// Parent's entry to child's entry; false when too much changed for one
// update. A view whose king chose another bucket or side is refreshed alone.
template <bool KingViews>
bool UpdateFromParentOf(AccumulatorStack& stack, const AccumulatorEntry& parent, const GameBoard& board,
                        AccumulatorEntry& child) {
  NetworkView views[2];
  ViewsOf<KingViews>(board, views);
  const Bitboard whiteMen = WhiteMen(board);
  Bitboard changed = DifferentTypes(parent.squares, board.squares) | (parent.whiteMen ^ whiteMen);
  const int16_t* added[2][kMaxAccumulatorRows];
  const int16_t* removed[2][kMaxAccumulatorRows];
  int addedCount = 0, removedCount = 0;
  while (changed) {
    const int square = PopLowestSquare(changed);
    const Bitboard bit = Bitboard{1} << square;
    const int before = parent.squares[square];
    const int after = board.squares[square];
    if (before != Empty) {
      if (removedCount == kMaxAccumulatorRows) return false;
      const int colour = (parent.whiteMen & bit) ? White : Black;
      for (int view = 0; view < 2; ++view) {
        removed[view][removedCount] =
            NetworkRow(gNetwork, NetworkViewInput(views[view], view, colour, before, square));
      }
      ++removedCount;
    }
    if (after != Empty) {
      if (addedCount == kMaxAccumulatorRows) return false;
      const int colour = (whiteMen & bit) ? White : Black;
      for (int view = 0; view < 2; ++view) {
        added[view][addedCount] =
            NetworkRow(gNetwork, NetworkViewInput(views[view], view, colour, after, square));
      }
      ++addedCount;
    }
  }
  for (int view = 0; view < 2; ++view) {
    if (KingViews && !SameView(views[view], parent.views[view])) {
      RefreshViewFromCache(stack, board, view, views[view], child);
      continue;
    }
    gNetworkKernels->update(parent.values[view], child.values[view], added[view], addedCount, removed[view],
                            removedCount, gNetwork.shape.hidden);
    child.views[view] = views[view];
  }
  RecordMen(board, child);
  return true;
}

bool UpdateFromParent(AccumulatorStack& stack, const AccumulatorEntry& parent, const GameBoard& board,
                      AccumulatorEntry& child) {
  return gNetwork.kingViews ? UpdateFromParentOf<true>(stack, parent, board, child)
                            : UpdateFromParentOf<false>(stack, parent, board, child);
}

// Both views of `board` without a parent: through the refresh entries when the views depend on the king.
void Refresh(AccumulatorStack& stack, const GameBoard& board, AccumulatorEntry& entry) {
  if (!gNetwork.kingViews) return RefreshAccumulator(board, entry);
  for (int view = 0; view < 2; ++view) RefreshViewFromCache(stack, board, view, ViewOf(board, view), entry);
  RecordMen(board, entry);
}

}  // namespace

void RefreshAccumulator(const GameBoard& board, AccumulatorEntry& entry) {
  for (int view = 0; view < 2; ++view) RefreshView(board, view, ViewOf(board, view), entry);
  RecordMen(board, entry);
}

const AccumulatorEntry& AccumulatorFor(AccumulatorStack& stack, const GameBoard& board, int ply) {
  if (ply >= kAccumulatorPlies) ply = kAccumulatorPlies - 1;
  if (ply < 0) ply = 0;
  AccumulatorEntry& entry = stack.ply[ply];
  if (SameMen(entry, board)) return entry;
  if (ply > 0 && board.parent != nullptr && ply < kAccumulatorPlies - 1) {
    const AccumulatorEntry& parent = AccumulatorFor(stack, *board.parent, ply - 1);
    if (SameMen(parent, board)) return parent;
    if (UpdateFromParent(stack, parent, board, entry)) return entry;
  }
  Refresh(stack, board, entry);
  return entry;
}

void ClearAccumulatorStack(AccumulatorStack& stack) {
  for (AccumulatorEntry& entry : stack.ply) entry.generation = 0;
  for (auto& view : stack.refreshes) {
    for (auto& bucket : view) {
      for (KingBucketEntry& entry : bucket) entry.generation = 0;
    }
  }
}
