/*
 * Turns moves into text and back, so that the suite can compare whole move lists as single
 * strings, and checks leaf counts against reference values within a limit.
 */
#include "MovegenTestSupport.h"

#include <gtest/gtest.h>

#include "Fen.h"
#include "Perft.h"

std::string MoveName(Move move) {
  std::string name = gSquareName[move.from];
  name += gSquareName[move.to];
  // The string is indexed by piece type, with a blank at 0 for no promotion: type 5 gives q.
  if (move.promotion) name += " pnbrq"[move.promotion];
  return name;
}

std::string MoveNames(const Move* moves, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += MoveName(moves[i]);
  }
  return text;
}

Move MoveFromName(const char* name) {
  // Squares count from a1 = 0 along the ranks, so e2 is 1 * 8 + 4 = 12.
  Move move = {static_cast<uint8_t>((name[1] - '1') * 8 + (name[0] - 'a')),
               static_cast<uint8_t>((name[3] - '1') * 8 + (name[2] - 'a')), 0, 0};
  if (name[4]) {
    const std::string letters = " pnbrq";
    move.promotion = static_cast<uint8_t>(letters.find(name[4]));
  }
  return move;
}

std::string OrderBytes(const Move* moves, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += std::to_string(moves[i].order);
  }
  return text;
}

bool CheckPerftCase(const PerftCase& c, uint64_t maxCount) {
  // Too large a case is skipped, not failed.
  if (c.count > maxCount) return false;
  GameBoard board = BoardFromFEN(c.fen);
  EXPECT_EQ(PerftCount(board, c.depth), c.count) << c.fen << " depth " << c.depth;
  return true;
}
