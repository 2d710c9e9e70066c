// The network's score brought toward 0 (never to it) where the material
// usually draws whatever the rest of the position looks like: the network
// learnt from games that rarely reached such endings. Only quenlark-uci's own
// search applies it; the console's search and the classic evaluation do not.
#pragma once

#include "Board.h"

// Out of kDrawishScaleOne.
constexpr int kDrawishScaleOne = 64;
// The side ahead has no pawns and at most a minor piece more than the other
// side (rook against rook and minor, minor against pawns, rook against minor).
constexpr int kMinorUpScale = 16;
// Each side a bishop, on squares of different colours, and pawns: no other
// men, the side ahead with at most kOppositeBishopsPawns of them.
constexpr int kOppositeBishopsScale = 32;
constexpr int kOppositeBishopsPawns = 4;

// The scale for `score` (side[0]'s view) of `board`: the rules above for the
// side the score favours, kDrawishScaleOne outside them.
int DrawishScale(const GameBoard& board, int score);

// `score` (side[0]'s view) times its scale, rounded toward 0.
inline int ScaleDrawishScore(const GameBoard& board, int score) {
  const int scale = DrawishScale(board, score);
  return scale == kDrawishScaleOne ? score : score * scale / kDrawishScaleOne;
}
