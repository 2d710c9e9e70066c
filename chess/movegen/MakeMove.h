// Playing a move into a position record, which also decides its legality.
//
// There is no unmake: callers copy the parent record, play the move into the
// copy and keep it only when MakeMove accepts the move (the make-child pattern).
#pragma once

#include "AttackTables.h"
#include "Board.h"

// Plays `move` for side[0] and returns 1 when side[0]'s king is not attacked
// afterwards, 0 otherwise (castling through or out of check included). The
// sides are not swapped. A refused record is partly updated and must be dropped.
uint8_t MakeMove(GameBoard& board, const Move& move);
// Moves one man with capture, en passant and promotion, then tests the king.
uint8_t MakeMoveSub(GameBoard& board, const Move& move);
// Turns the side[0] pawn just arrived on `square` into a man of `pieceType`. Returns 0.
int FixMakingPawnPromotion(GameBoard& board, int square, int pieceType);

// Whether side[1] attacks `square` on the current occupancy.
inline bool IsSquareAttackedByOpponent(const GameBoard& board, int square) {
  const BoardSide& you = board.side[1];
  if (you.knights & gKnightAttacks[square]) return true;
  if (gBitOn[you.kingSquare] & gKingAttacks[square]) return true;
  if (you.pawns & gPawnAttacks[board.side[0].colour][square]) return true;
  // The empty-board sets (slot 0) spare the magic lookups when no slider is aligned.
  const Bitboard straight = you.rooks | you.queens;
  if ((straight & gRMagicAttacks[square][0]) && (straight & RookAttacks(square, board.occupied))) return true;
  const Bitboard diagonal = you.bishops | you.queens;
  return (diagonal & gBMagicAttacks[square][0]) && (diagonal & BishopAttacks(square, board.occupied));
}

inline bool KingInCheck(const GameBoard& board) {
  return IsSquareAttackedByOpponent(board, board.side[0].kingSquare);
}

// Copies the parent, links it, plays the move and, when legal, hands the move
// to the other side. Returns MakeMove's answer; a refused child is garbage.
inline bool MakeChild(const GameBoard& parent, const Move& move, GameBoard& child) {
  child = parent;
  child.parent = &parent;
  if (!MakeMove(child, move)) return false;
  SwapSides(child);
  return true;
}
