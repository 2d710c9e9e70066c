/*
 * Turns FEN text and move names into boards and moves, reporting bad input as a test failure.
 */
#include "TestPositions.h"

#include <gtest/gtest.h>

#include "Fen.h"
#include "Legal.h"

GameBoard BoardFromFEN(const char* fen) {
  GameBoard board{};
  FenError error;
  EXPECT_TRUE(ReadFEN(fen, board, error)) << fen << ": " << error.message;
  return board;
}

Move LegalMove(const GameBoard& board, const char* from, const char* to, int promotion) {
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  for (int i = 0; i < count; ++i) {
    if (moves[i].from == Sq(from) && moves[i].to == Sq(to) && moves[i].promotion == promotion) return moves[i];
  }
  ADD_FAILURE() << from << to << " is not legal";
  return kNoMove;
}

Move LegalMove(const GameBoard& board, const char* name) {
  const char from[3] = {name[0], name[1], '\0'};
  const char to[3] = {name[2], name[3], '\0'};
  const std::string letters = " pnbrq";
  // The index in " pnbrq" is the piece number: "e7e8q" gives 5, while "e1g1" has its terminator at
  // name[4] and gives 0, no promotion.
  const int promotion = name[4] ? static_cast<int>(letters.find(name[4])) : 0;
  return LegalMove(board, from, to, promotion);
}
