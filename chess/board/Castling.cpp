/*
 * Derives from the king and rook squares what each castling needs, and keeps it in gCastling,
 * which all records share. The right codes are copied from gCastleRookFileHashCode, so that table
 * must be filled before a layout is set.
 */
#include "Castling.h"

#include "HashCodes.h"

CastlingLayout gCastling;

namespace {

// Kept outside gCastling so that the choice survives the next SetCastlingLayout, which recomputes
// anyFile from it.
bool sKingTakesRookAlways = false;

// The squares from `a` to `b` on one rank, both included.
Bitboard RankSpan(int a, int b) {
  if (a > b) {
    const int t = a;
    a = b;
    b = t;
  }
  Bitboard span = 0;
  for (int square = a; square <= b; ++square) span |= Bitboard{1} << square;
  return span;
}

constexpr int CornerSquare(int colour, int side) { return (colour == White ? 0 : 56) + (side == kKingSide ? 7 : 0); }

}  // namespace

void SetStandardCastlingLayout() {
  const uint8_t rooks[2][2] = {{H8, A8}, {H1, A1}};
  const uint8_t kings[2] = {E8, E1};
  SetCastlingLayout(rooks, kings, false);
}

void SetCastlingLayout(const uint8_t rookSquare[2][2], const uint8_t kingSquare[2], bool shredder) {
  gCastling.offCorners = false;
  gCastling.shredder = shredder;
  for (int colour = Black; colour <= White; ++colour) {
    const int king = kingSquare[colour];
    for (int side = kKingSide; side <= kQueenSide; ++side) {
      int rook = rookSquare[colour][side];
      if (rook == NoSquare) {
        // Without a right the corner stands in, so the rook square stays on the board and its file
        // still selects a code.
        rook = CornerSquare(colour, side);
        gCastling.mustBeEmpty[colour][side] = 0;
        gCastling.kingPath[colour][side] = 0;
      } else {
        if (rook != CornerSquare(colour, side) || FileOf(king) != 4) gCastling.offCorners = true;
        const int kingTo = CastledKingSquare(colour, side);
        const int rookTo = CastledRookSquare(colour, side);
        const Bitboard men = (Bitboard{1} << king) | (Bitboard{1} << rook);
        // White queen's side from e1 and a1: c1-e1 joined with a1-d1, less the two men, leaves b1,
        // c1, d1.
        gCastling.mustBeEmpty[colour][side] = (RankSpan(king, kingTo) | RankSpan(rook, rookTo)) & ~men;
        gCastling.kingPath[colour][side] = RankSpan(king, kingTo);
      }
      gCastling.rookSquare[colour][side] = static_cast<uint8_t>(rook);
      gCastling.rightCode[colour][side] = gCastleRookFileHashCode[colour][FileOf(rook)];
    }
  }
  gCastling.anyFile = gCastling.offCorners || sKingTakesRookAlways;
}

void WriteCastlingKingTakesRook(bool always) {
  sKingTakesRookAlways = always;
  gCastling.anyFile = gCastling.offCorners || always;
}
