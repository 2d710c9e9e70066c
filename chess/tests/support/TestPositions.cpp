/*
 * Parses FEN into a zero-initialised board, which is returned even after a recorded failure.
 */
#include "TestPositions.h"

#include <gtest/gtest.h>

#include "Fen.h"

GameBoard BoardFromFEN(const char* fen) {
  GameBoard board{};
  FenError error;
  EXPECT_TRUE(ReadFEN(fen, board, error)) << fen << ": " << error.message;
  return board;
}
