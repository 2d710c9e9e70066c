// Shared helpers of the evaluation suites.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Board.h"
#include "TestPositions.h"

// The colour-flipped mirror: ranks reversed, colours exchanged, side to move
// exchanged, castling rights and the en-passant square mirrored.
std::string MirrorFEN(const std::string& fen);

// The FEN with every man of one letter ('P' for White's pawns) taken off the board.
std::string WithoutMen(const std::string& fen, char man);

// Material layer summed from the bitboards and tables, not from the record's
// running totals: pawns, non-pawn material, piece-square values, bishop pairs.
int RecomputedBase(const GameBoard& board);

// Evaluate's result composed from its public layers, for a given phase, when
// neither the draw rule, the mop-up nor the early exit applies.
int LayeredScore(GameBoard& board, int endgame);

// A position, the score a rule gives it, and what the case shows.
struct FenScoreCase {
  const char* fen;
  int expected;
  const char* why;
};

// Two positions one term apart and how far the positional score of the side
// to move differs between them (`after` minus `before`).
struct PositionalDeltaCase {
  const char* before;
  const char* after;
  int delta;
  const char* why;
};
