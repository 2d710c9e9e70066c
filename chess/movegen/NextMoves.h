// The staged move supply of a search node: the hash move, then good captures
// one at a time, then the quiet moves in one batch with the ply's killers in
// front and the captures held back as losing at the end; in check all
// evasions at once after the hash move.
#pragma once

#include "Board.h"
#include "Exchange.h"
#include "MoveGen.h"

constexpr int kMaxPly = 64;

// One per node, owned by the caller. The two counts are 16 bits wide: a side
// with sixteen men can have more than 127 pseudo-legal captures and promotions.
struct NextMovesState {
  Move hashMove;            // tried first; from = NoSquare means none
  uint8_t stage;            // 0 hash move next, 1 captures (or evasions), 2 quiet moves, 3 exhausted
  uint8_t hashMovePending;  // delivered, not yet removed from a generated list
  uint8_t dropFirst;        // buffer[0] holds the capture delivered last time
  uint8_t inCheck;
  int16_t capturesLeft;     // generated captures not yet delivered
  int16_t deferredCount;    // captures held back as losing
};

static_assert(INT16_MAX >= kMaxMoves, "capturesLeft and deferredCount count buffer slots");

// A node's supply before its first batch: the hash move first when there is
// one (from = NoSquare: none), then the captures, or the evasions in check.
inline void StartNextMoves(NextMovesState& state, Move hashMove, bool inCheck) {
  state.hashMove = hashMove;
  state.stage = hashMove.from != NoSquare ? 0 : 1;
  state.hashMovePending = 0;
  state.dropFirst = 0;
  state.inCheck = inCheck;
  state.capturesLeft = 0;
  state.deferredCount = 0;
}

// The `order` of the killers the quiet batch puts in front of it.
constexpr int8_t kFirstKillerOrder = 126;
constexpr int8_t kSecondKillerOrder = 125;
inline bool IsPromotedKiller(Move move) { return move.order >= kSecondKillerOrder; }

// The killers of one search, owned by the search that writes them: per ply
// the most recent killer and the one before it; a zero move never matches.
struct KillerMoves {
  Move first[kMaxPly];
  Move second[kMaxPly];
};

// Places the next batch at the start of `buffer` (kMaxMoves room, owned by the
// supply between calls of one node) and returns its size, 0 when the node is done.
// Afterwards `stage` is 1 for the hash move or a capture with more to come, 2 for
// the last capture, 3 for the quiet batch or the evasions. `killers` may be
// nullptr (the legal-move list has none). A hash move that does not fit the
// position (HashMoveFits) is dropped: it may come from another position.
int NextMoves(const GameBoard& board, NextMovesState& state, const KillerMoves* killers, int ply, Move* buffer);
// `buffer` holds `deferred` held-back captures then quiet moves, `total` in all:
// reorders to first killer (126), second killer (125), other quiet moves, held-back captures.
int PutKillersFirstAndBadCapturesLast(Move* buffer, int deferred, int total, const KillerMoves* killers, int ply);

void ClearKillerMoves(KillerMoves& killers);
// A quiet move that caused a cutoff; kept when its squares differ from the first killer.
void UpdateKillerMoves(KillerMoves& killers, int ply, Move move);

// Whether `move` is one that side[0] could make here, short of the king's
// safety (MakeMove judges that): its own man on from, no own man on to, a step
// the man can take on this board (castling by its right and empty squares),
// and a promotion exactly when a pawn reaches the last rank. Every generated
// move fits; a hash move of another position with the same bucket and key
// check may not, and playing it would corrupt the record.
bool HashMoveFits(const GameBoard& board, Move move);
