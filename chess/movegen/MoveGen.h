// Pseudo-legal move generators for the side to move (side[0]).
//
// A generated move may leave the mover's king attacked; MakeMove is the only
// judge of legality. The emission order and the `order` bytes are fixed: the
// search breaks ties by them and the legal-move list shown to the user follows them.
#pragma once

#include "Board.h"

// Room for every move one node can hold: a side has at most 16 men (king
// included) and 8 pawns, so at most 15 men besides the king. A queen reaches
// at most 27 squares (4 central squares), 25 on the next ring (12 squares);
// no other man reaches more (a pawn: 3 targets times 4 promotions = 12), so
// 4 * 27 + 11 * 25 plus 8 king steps and 2 castlings bound the pseudo-legal
// moves. NextMoves needs one slot more while it holds back a capture; the rest
// is a margin. Every move buffer in the program has this size.
constexpr int kMaxMoves = 4 * 27 + 11 * 25 + 10 + 1 + 6;  // 400
static_assert(kMaxMoves == 400);

// Captures (en passant and king captures included) and every promotion,
// sorted by `order`, largest first, equal keys in generation order.
int CaptureMoves(const GameBoard& board, Move* list);
// Every non-capturing move except promotions: pieces, king, castling, pawn pushes.
int NonCaptureMoves(const GameBoard& board, Move* list);
// Non-capturing king steps, then castling from the rights and empty squares alone.
int NonCaptureKingMoves(const GameBoard& board, Move* list);
// The evasions; side[0] must be in check. Not sorted.
int GetOutOfCheckMoves(const GameBoard& board, Move* list);

// `order` of a capture without promotion: victim first, cheaper attacker first.
inline int8_t CaptureOrder(const GameBoard& board, int from, int to) {
  return static_cast<int8_t>(gPieceEstGain[board.squares[to]] - (gPieceEstGain[board.squares[from]] >> 3));
}

constexpr int8_t kQueenPromotionOrder = 105;
constexpr int8_t kUnderPromotionOrder = -105;
