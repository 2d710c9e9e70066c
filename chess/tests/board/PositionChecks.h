// Test helper: recomputes every derived field of a position from its squares,
// the side bitboards, the rights and the en-passant target, and reports where
// the record disagrees.
#pragma once

#include <string>

#include "AttackTables.h"
#include "Board.h"
#include "Castling.h"
#include "HashCodes.h"

// Empty when the record is consistent, else the first disagreement.
inline std::string PositionFault(const GameBoard& board) {
  if (board.side[0].colour == board.side[1].colour) return "both sides have one colour";
  if (board.side[0].pieces & board.side[1].pieces) return "the sides share a square";
  if (board.occupied != (board.side[0].pieces | board.side[1].pieces)) return "occupied";
  uint64_t key = 0, pawnKey = 0;
  for (const BoardSide& side : board.side) {
    Bitboard men = side.pawns | side.knights | side.bishops | side.rooks | side.queens | gBitOn[side.kingSquare];
    if (men != side.pieces) return "pieces of one side";
    int material = 0, pieceSquare = 0;
    for (int square = 0; square < 64; ++square) {
      if (!(side.pieces & gBitOn[square])) continue;
      int type = board.squares[square];
      if (type == Empty) return "a man on an empty square";
      if (type == King ? square != side.kingSquare : !(side.byType[type - 1] & gBitOn[square])) {
        return "squares and bitboards differ at " + std::to_string(square);
      }
      if (type >= Knight && type <= Queen) material += gPieceValue[type];
      pieceSquare += gPieceSquareValue[side.colour][type][square];
      key ^= gPieceHashCode[side.colour][type][square];
      if (type == Pawn) pawnKey ^= gPieceHashCode[side.colour][Pawn][square];
    }
    if (side.material != material) return "material";
    if (side.pieceSquareScore != pieceSquare) return "pieceSquareScore";
  }
  for (int square = 0; square < 64; ++square) {
    if ((board.squares[square] == Empty) != !(board.occupied & gBitOn[square])) return "squares vs occupied";
  }
  // The key is a function of the position alone: the four corner rooks'
  // rights' codes and the code of every right held, by its rook's file (in
  // chess: every right that is gone), and the target's file when a pawn of
  // the side to move stands beside the pawn that passed over it.
  for (const BoardSide& side : board.side) {
    key ^= gCastleKSideHashCode[side.colour] ^ gCastleQSideHashCode[side.colour];
    if (side.castling & CastleKingSide) key ^= gCastleRookFileHashCode[side.colour][FileOf(gCastling.rookSquare[side.colour][0])];
    if (side.castling & CastleQueenSide) key ^= gCastleRookFileHashCode[side.colour][FileOf(gCastling.rookSquare[side.colour][1])];
  }
  if (board.epSquare != NoSquare) {
    const int target = board.epSquare;
    const int behind = target + (board.side[0].colour == White ? -8 : 8);  // the pawn that passed over
    for (int beside : {behind - 1, behind + 1}) {
      if (RankOf(beside) == RankOf(behind) && (board.side[0].pawns & gBitOn[beside])) {
        key ^= gEnPassantFileHashCode[FileOf(target)];
        break;
      }
    }
  }
  if (board.side[0].colour == Black) key = ~key;
  if (board.hashKey != key) return "hashKey";
  if (board.pawnHashKey != pawnKey) return "pawnHashKey";
  return "";
}

inline bool SameSide(const BoardSide& a, const BoardSide& b) {
  for (int i = 0; i < 6; ++i) {
    if (a.byType[i] != b.byType[i]) return false;
  }
  return a.material == b.material && a.pieceSquareScore == b.pieceSquareScore && a.kingSquare == b.kingSquare &&
         a.colour == b.colour && a.castling == b.castling;
}

// Field by field (the record has padding bytes).
inline bool SamePosition(const GameBoard& a, const GameBoard& b) {
  for (int square = 0; square < 64; ++square) {
    if (a.squares[square] != b.squares[square]) return false;
  }
  return SameSide(a.side[0], b.side[0]) && SameSide(a.side[1], b.side[1]) && a.occupied == b.occupied &&
         a.hashKey == b.hashKey && a.pawnHashKey == b.pawnHashKey && a.parent == b.parent &&
         a.fullMoveNumber == b.fullMoveNumber && a.halfMoveClock == b.halfMoveClock && a.epSquare == b.epSquare;
}
