#include "DeadDraws.h"

#include "AttackTables.h"

bool IsDeadDraw(const GameBoard& board) {
  const BoardSide& mover = board.side[0];
  const BoardSide& other = board.side[1];
  // The common case in a search: a pawn, a rook or a queen can always still win.
  if ((mover.pawns | other.pawns | mover.rooks | other.rooks | mover.queens | other.queens) != 0)
    return false;
  const Bitboard knights = mover.knights | other.knights;
  const Bitboard bishops = mover.bishops | other.bishops;
  if (PopCount(knights | bishops) <= 1) return true;
  if (knights == 0) return (bishops & kLightSquares) == 0 || (bishops & ~kLightSquares) == 0;
  if (bishops == 0 && PopCount(knights) == 2 && (mover.knights == 0 || other.knights == 0)) {
    const BoardSide& bare = mover.knights == 0 ? mover : other;
    return (gKnightAttacks[bare.kingSquare] & knights) == 0;
  }
  return false;
}
