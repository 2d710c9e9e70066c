/*
 * Finds or builds the first-layer values for a position. AccumulatorFor tries the slot of the
 * position's ply, then works back through the parents until one matches or has to be refreshed,
 * and carries the changes forward again slot by slot. UpdateFromParent applies the difference
 * between two boards, while RefreshAccumulator starts from the bias and adds the men. Both end by
 * recording the men, which makes the slot reusable.
 */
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

// Belongs after the values are written, because from then on SameMen vouches for them.
void RecordMen(const GameBoard& board, AccumulatorEntry& entry) {
  std::memcpy(entry.squares, board.squares, 64);
  entry.whiteMen = WhiteMen(board);
  entry.generation = gNetworkGeneration;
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

// Parent's entry to child's entry; false when too much changed for one update.
bool UpdateFromParent(const AccumulatorEntry& parent, const GameBoard& board, AccumulatorEntry& child) {
  const Bitboard whiteMen = WhiteMen(board);
  // When a knight takes a knight, the type on that square stays the same and only the white-men
  // difference reveals the change.
  Bitboard changed = DifferentTypes(parent.squares, board.squares) | (parent.whiteMen ^ whiteMen);
  const int16_t* added[2][kMaxAccumulatorRows];
  const int16_t* removed[2][kMaxAccumulatorRows];
  int addedCount = 0, removedCount = 0;
  // An ordinary capture gives two removals and one addition: the mover leaves its old square, and
  // on the target the captured man goes and the mover arrives.
  while (changed) {
    const int square = PopLowestSquare(changed);
    const Bitboard bit = Bitboard{1} << square;
    const int before = parent.squares[square];
    const int after = board.squares[square];
    if (before != Empty) {
      // Giving up here leaves the child as it was, since its values are first written after this
      // loop.
      if (removedCount == kMaxAccumulatorRows) return false;
      const int colour = (parent.whiteMen & bit) ? White : Black;
      for (int view = 0; view < 2; ++view) {
        removed[view][removedCount] =
            gNetwork.featureWeights[NetworkInputIndex(view, colour, before, square)];
      }
      ++removedCount;
    }
    if (after != Empty) {
      if (addedCount == kMaxAccumulatorRows) return false;
      const int colour = (whiteMen & bit) ? White : Black;
      for (int view = 0; view < 2; ++view) {
        added[view][addedCount] = gNetwork.featureWeights[NetworkInputIndex(view, colour, after, square)];
      }
      ++addedCount;
    }
  }
  for (int view = 0; view < 2; ++view) {
    gNetworkKernels->update(parent.values[view], child.values[view], added[view], addedCount, removed[view],
                            removedCount);
  }
  RecordMen(board, child);
  return true;
}

}  // namespace

void RefreshAccumulator(const GameBoard& board, AccumulatorEntry& entry) {
  const int16_t* added[2][kMaxAccumulatorRows];
  int count = 0;
  for (int s = 0; s < 2; ++s) {
    const BoardSide& side = board.side[s];
    for (int type = Pawn; type <= King; ++type) {
      // byType has no king entry, so the king's bit is made from its square; the mask drops it if
      // that side has no man there.
      Bitboard men = type == King ? (Bitboard{1} << side.kingSquare) & side.pieces : side.byType[type - 1];
      while (men) {
        const int square = PopLowestSquare(men);
        for (int view = 0; view < 2; ++view) {
          added[view][count] = gNetwork.featureWeights[NetworkInputIndex(view, side.colour, type, square)];
        }
        // 32 men at most on a board; a record with more is cut off rather than overrun.
        if (++count == kMaxAccumulatorRows) break;
      }
      if (count == kMaxAccumulatorRows) break;
    }
    if (count == kMaxAccumulatorRows) break;
  }
  for (int view = 0; view < 2; ++view) {
    gNetworkKernels->update(gNetwork.featureBias, entry.values[view], added[view], count, nullptr, 0);
  }
  RecordMen(board, entry);
}

const AccumulatorEntry& AccumulatorFor(AccumulatorStack& stack, const GameBoard& board, int ply) {
  if (ply >= kAccumulatorPlies) ply = kAccumulatorPlies - 1;
  if (ply < 0) ply = 0;
  AccumulatorEntry& entry = stack.ply[ply];
  if (SameMen(entry, board)) return entry;
  // Deeper plies share the last slot, so the slot before it need not hold the parent; a mismatch
  // there goes straight to a refresh.
  if (ply > 0 && board.parent != nullptr && ply < kAccumulatorPlies - 1) {
    const AccumulatorEntry& parent = AccumulatorFor(stack, *board.parent, ply - 1);
    // After a null move the parent's entry serves as it is, and this ply's slot stays unwritten.
    if (SameMen(parent, board)) return parent;
    if (UpdateFromParent(parent, board, entry)) return entry;
  }
  RefreshAccumulator(board, entry);
  return entry;
}

void ClearAccumulatorStack(AccumulatorStack& stack) {
  for (AccumulatorEntry& entry : stack.ply) entry.generation = 0;
}
