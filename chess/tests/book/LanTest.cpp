#include <gtest/gtest.h>

#include "Board.h"
#include "Lan.h"

namespace {

struct LanCase {
  const char* text;
  int from;
  int to;
  int promotion;
};

TEST(MoveFromLANString, DecodesSquaresAndPromotionLetters) {
  const LanCase cases[] = {
      {"e2e4", 12, 28, 0},    {"a1h8", 0, 63, 0},         {"h8a1", 63, 0, 0},
      {"g1f3", 6, 21, 0},     {"e1g1", 4, 6, 0},          {"e8c8", 60, 58, 0},
      {"e7e8q", 52, 60, Queen}, {"e7e8n", 52, 60, Knight}, {"e7e8b", 52, 60, Bishop},
      {"e7e8r", 52, 60, Rook},  {"b2a1q", 9, 0, Queen},
      {"e7e8Q", 52, 60, 0},   // upper-case letters are not promotion letters
      {"e7e8k", 52, 60, 0},   {"e7e8qq", 52, 60, 0},      // six characters: no promotion
      {"e2e4 ", 12, 28, 0},   // a trailing space is not a letter
      // Out-of-range characters follow the same modulo-256 arithmetic: 'Q' is '1' + 32.
      {"aQh8", 0, 63, 0},     {"i1a1", 8, 0, 0},
  };
  for (const LanCase& c : cases) {
    const Move move = MoveFromLANString(c.text);
    EXPECT_EQ(move.from, c.from) << c.text;
    EXPECT_EQ(move.to, c.to) << c.text;
    EXPECT_EQ(move.promotion, c.promotion) << c.text;
    EXPECT_EQ(move.order, 0) << c.text;
  }
  EXPECT_EQ(MoveBits(MoveFromLANString("e2e4")), 0x1C0Cu);
  EXPECT_EQ(MoveBits(MoveFromLANString("e7e8q")), 0x053C34u);
}

TEST(MoveFromLANString, ShortTextIsNoMove) {
  for (const char* text : {"", "e", "e2", "e2e"}) EXPECT_EQ(MoveBits(MoveFromLANString(text)), MoveBits(kNoMove)) << text;
}

}  // namespace
