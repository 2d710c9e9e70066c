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

// Evaluate's terms one by one, for the engine's "eval" report. Index 0 is
// side[0] (the side to move), 1 the other side; every figure is that side's
// own, in centipawns.
struct PositionalTerms {
  int castling;       // castled, or every castling right lost
  int pawnStructure;  // the pawn table's score
  int pawnSupport;    // pieces that own pawns defend
  int blockedCentre;  // d and e pawns at home with a man in front
  int rooks;          // open and half-open files, the seventh rank
  int earlyQueen;     // queen out with the minor pieces at home
  int kingShelter;    // own pawns beside the king
  int kingSquare;     // the king's square for the middlegame or the endgame
  int total;
};
struct EvaluationTerms {
  int pawns[2];        // 100 a pawn
  int pieces[2];       // knights, bishops, rooks and queens
  int pieceSquare[2];
  int bishopPair[2];
  PositionalTerms positional[2];
  int positionalDifference;  // positional[0] - positional[1], clamped as Evaluate clamps it
  bool endgame;              // the king squares of the endgame
  bool drawnWithoutPawns;    // no pawns and not enough to mate: the score is 0
  bool moppingUp;            // one side has a bare king: mop-up replaces the positional terms
  int mopUp;                 // side[0]'s view
  int total;                 // side[0]'s view; equals Evaluate with an open window
};
// Fills `terms` and returns their total. The record is unchanged on return.
int EvaluateTerms(GameBoard& board, const PawnTable& pawns, EvaluationTerms& terms);
