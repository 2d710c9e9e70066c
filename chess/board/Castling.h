// Where the castling men of the game stand and what their castling needs.
//
// The castling rooks' squares are fixed for a game, so they live here beside
// the position records, which keep only the right bits (CastleKingSide: the
// rook on the king's higher-file side, CastleQueenSide: the lower). The FEN
// reader sets the layout; every record of the game shares it.
//
// With the king on e1/e8 and the rooks in the corners, castling is the king's
// two-square step (e1g1) as in chess. Any other layout ("any file") writes
// castling as the king taking its own rook (b1a1, f1h1): a king never takes
// its own man otherwise, and the two-square form could name a king step or no
// move at all once the king starts on another file.
#pragma once

#include <cstdint>

#include "Board.h"

struct CastlingLayout {
  uint8_t rookSquare[2][2];    // [colour][0 king's side, 1 queen's side]
  Bitboard mustBeEmpty[2][2];  // the squares both men cross or reach, but for the two men themselves
  Bitboard kingPath[2][2];     // the king's start, every square it passes and its target
  uint64_t rightCode[2][2];    // the key code of each right, by the rook's file
  bool anyFile;                // castling written king-takes-rook
  bool offCorners;             // a castling king or rook stands where chess has none
  bool shredder;               // the FEN field names rook files (HAha) rather than KQkq
};

extern CastlingLayout gCastling;

constexpr int kKingSide = 0;
constexpr int kQueenSide = 1;

// The right bit of a side index.
constexpr uint8_t CastlingBit(int side) { return side == kKingSide ? CastleKingSide : CastleQueenSide; }

// Rooks in the corners, king-side codes of today's keys: the layout of chess.
void SetStandardCastlingLayout();

// The layout for castling rooks on `rookSquare` (NoSquare: no right on that
// side) with the kings on `kingSquare`. Chess's layout when every named rook
// stands in its corner and its king on the e-file.
void SetCastlingLayout(const uint8_t rookSquare[2][2], const uint8_t kingSquare[2], bool shredder);

// Castling written king-takes-rook also in chess's layout (`always`), or
// only when the layout needs it. The positions and their keys stay as they are.
void WriteCastlingKingTakesRook(bool always);

// The key codes of the castling rights in `rights` of `colour`.
inline uint64_t CastlingRightCodes(int colour, int rights) {
  uint64_t codes = 0;
  if (rights & CastleKingSide) codes ^= gCastling.rightCode[colour][kKingSide];
  if (rights & CastleQueenSide) codes ^= gCastling.rightCode[colour][kQueenSide];
  return codes;
}

// Whether either side still holds a castling right.
inline bool HasCastlingRights(const GameBoard& board) {
  return ((board.side[0].castling | board.side[1].castling) & (CastleKingSide | CastleQueenSide)) != 0;
}

// Where king and rook stand after castling on `side` for `colour`.
constexpr int CastledKingSquare(int colour, int side) { return (colour == White ? 0 : 56) + (side == kKingSide ? 6 : 2); }
constexpr int CastledRookSquare(int colour, int side) { return (colour == White ? 0 : 56) + (side == kKingSide ? 5 : 3); }
