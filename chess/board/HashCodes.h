// Random codes of the position keys. hashKey: every man, the codes of the
// four corner rooks' rights XORed with the code of each right held (so, in
// chess, the code of each right that is gone; a right's code is its rook's file's), the en-passant file when a pawn of the side to
// move attacks the target, complemented when Black is to move. pawnHashKey:
// the pawns alone.
//
// hashKey is a function of the position alone: set-up and the move maker put
// in the same codes for the same men, rights and target, however the
// position was reached.
#pragma once

#include "AttackTables.h"
#include "Board.h"

extern uint64_t gPieceHashCode[2][7][64];
extern uint64_t gEnPassantFileHashCode[8];
extern uint64_t gCastleKSideHashCode[2];
extern uint64_t gCastleQSideHashCode[2];
// By colour and the castling rook's file: file h is gCastleKSideHashCode, file a gCastleQSideHashCode.
extern uint64_t gCastleRookFileHashCode[2][8];

// Fills the tables from srand(515197), so every run keys positions alike, then
// reseeds the generator from the system's entropy for the later random choices.
void InitHashCodes();

// The codes of the four corner rooks' rights together: the key's castling part with every right held in chess.
inline uint64_t AllCornerCastlingCodes() {
  return gCastleKSideHashCode[White] ^ gCastleQSideHashCode[White] ^ gCastleKSideHashCode[Black] ^
         gCastleQSideHashCode[Black];
}

// The en-passant file's code when it is in the key: a target is set and a pawn
// of the side to move attacks it. A target no pawn can take on changes nothing
// the side to move can do, so it leaves the key alone; 0 then.
inline uint64_t EnPassantKeyCode(const GameBoard& board) {
  const int square = board.epSquare;
  if (square == NoSquare) return 0;
  if (!(board.side[0].pawns & gPawnAttacks[board.side[1].colour][square])) return 0;
  return gEnPassantFileHashCode[square & 7];
}
