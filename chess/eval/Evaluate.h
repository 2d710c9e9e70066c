// Static evaluation in hundredths of a pawn, from side[0]'s point of view.
#pragma once

#include "Board.h"
#include "PawnStructure.h"

// The full score. The window lets it stop early when the positional layer
// cannot bring the score into (alpha, beta). The record is exchanged in place
// with SwapSides to score side[1] and is bit-for-bit unchanged on return, so
// a search evaluates only records of its own. `pawns` is the caller's pawn table.
int Evaluate(GameBoard& board, const PawnTable& pawns, int alpha, int beta);
// The same on the game's pawn table.
inline int Evaluate(GameBoard& board, int alpha, int beta) { return Evaluate(board, gPawnTable, alpha, beta); }

// Positional score of side[0]; endgame is 1 or 0. May update the pawn table.
int EvaluateMySidePosition(const GameBoard& board, const PawnTable& pawns, int endgame);
inline int EvaluateMySidePosition(const GameBoard& board, int endgame) {
  return EvaluateMySidePosition(board, gPawnTable, endgame);
}

// Bonus of side[0] for driving side[1]'s bare king to the edge or the right corner.
int EvaluateMoppingUp(const GameBoard& board);
