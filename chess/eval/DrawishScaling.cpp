/*
 * Finds the side the score favours, then tries the pawnless rule before the opposite-bishops rule;
 * the first match sets the scale.
 */
#include "DrawishScaling.h"

#include "DeadDraws.h"

namespace {

bool OppositeBishopsAlone(const BoardSide& a, const BoardSide& b) {
  if ((a.knights | b.knights | a.rooks | b.rooks | a.queens | b.queens) != 0) return false;
  if (PopCount(a.bishops) != 1 || PopCount(b.bishops) != 1) return false;
  return ((a.bishops & kLightSquares) != 0) != ((b.bishops & kLightSquares) != 0);
}

}  // namespace

int DrawishScale(const GameBoard& board, int score) {
  if (score == 0) return kDrawishScaleOne;
  const BoardSide& ahead = board.side[score > 0 ? 0 : 1];
  const BoardSide& behind = board.side[score > 0 ? 1 : 0];
  // Without pawns a side needs about a rook more to force a win.
  if (ahead.pawns == 0 && ahead.material <= behind.material + gPieceValue[Bishop]) return kMinorUpScale;
  // A pawnless side ahead with only its bishop has already returned kMinorUpScale, so a match here
  // means one to four pawns.
  if (OppositeBishopsAlone(ahead, behind) && PopCount(ahead.pawns) <= kOppositeBishopsPawns) {
    return kOppositeBishopsScale;
  }
  return kDrawishScaleOne;
}
