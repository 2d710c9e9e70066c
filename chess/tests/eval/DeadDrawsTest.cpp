// What the material alone says of a draw: the dead draws that quenlark-uci's
// search scores 0, and the drawish endings whose network score it scales
// down. Every case holds for the colour-flipped mirror as well.
#include <gtest/gtest.h>

#include <string>

#include "DeadDraws.h"
#include "DrawishScaling.h"
#include "EvalTestSupport.h"

namespace {

struct DeadDrawCase {
  const char* fen;
  bool dead;
};

TEST(DeadDraws, TheMaterialThatCannotWinByForce) {
  const DeadDrawCase cases[] = {
      {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", true},        // bare kings
      {"8/8/4k3/8/8/3BK3/8/8 w - - 0 60", true},      // a bishop
      {"8/8/4k3/8/8/3KN3/8/8 b - - 0 1", true},       // a knight
      {"8/8/4k3/8/8/2NKN3/8/8 w - - 0 1", true},      // two knights, theirs to move
      {"8/8/4k3/8/8/2NKN3/8/8 b - - 0 1", true},      // two knights, the bare king to move
      {"8/8/4k3/8/3N4/3K4/5N2/8 b - - 0 1", false},   // two knights giving check: it may be a mate
      {"8/8/4k3/8/8/2B1BK2/8/8 w - - 0 1", true},     // two bishops on dark squares
      {"8/8/4k3/2b5/8/2B1BK2/8/8 b - - 0 1", true},   // dark bishops on both sides
      {"8/3b4/4k3/8/8/3B1K2/4B3/8 w - - 0 1", true},  // light bishops on both sides
      {"8/8/4k3/2b5/8/3B1K2/8/8 w - - 0 1", false},   // bishops of opposite colours
      {"8/8/4k3/8/8/2BB1K2/8/8 w - - 0 1", false},    // the bishop pair
      {"8/8/2n1k3/8/8/3KN3/8/8 w - - 0 1", false},    // a knight each
      {"8/8/2n1k3/8/8/3KB3/8/8 w - - 0 1", false},    // bishop against knight
      {"8/8/4k3/8/8/2BKN3/8/8 w - - 0 1", false},     // bishop and knight
      {"8/8/2n1k3/8/8/2NKN3/8/8 w - - 0 1", false},   // two knights against a knight
      {"8/8/4k3/8/8/1NNKN3/8/8 w - - 0 1", false},    // three knights
      {"8/8/4k3/8/8/2B1BK2/P7/8 w - - 0 1", false},   // same-coloured bishops and a pawn
      {"8/8/4k3/8/8/3K4/4P3/8 w - - 0 1", false},     // a pawn
      {"8/8/4k3/8/8/2RK4/8/8 w - - 0 1", false},      // a rook
      {"8/8/4k3/8/8/2QK4/8/8 w - - 0 1", false},      // a queen
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
  };
  for (const DeadDrawCase& c : cases) {
    EXPECT_EQ(IsDeadDraw(BoardFromFEN(c.fen)), c.dead) << c.fen;
    EXPECT_EQ(IsDeadDraw(BoardFromFEN(MirrorFEN(c.fen))), c.dead) << MirrorFEN(c.fen);
  }
}

// The scale follows the side the score favours: the same position may be
// drawish for one side and not for the other.
TEST(DrawishScaling, TheUsualDrawishEndingsForTheSideAhead) {
  const struct {
    const char* fen;
    int score;  // side to move's view
    int scale;
  } cases[] = {
      {"8/8/4k3/3r4/8/3BK3/3R4/8 w - - 0 1", 400, kMinorUpScale},     // rook and minor against rook
      {"8/8/4k3/3r4/8/3BK3/3R4/8 w - - 0 1", -400, kMinorUpScale},    // the rook's side ahead
      {"8/8/4k3/3r4/8/3NK3/3R4/8 b - - 0 1", -300, kMinorUpScale},    // with a knight, the rook to move
      {"8/8/2b1k3/8/8/2NBK3/8/8 w - - 0 1", 250, kMinorUpScale},      // two minors against one
      {"8/8/2b1k3/8/8/3RK3/8/8 w - - 0 1", 300, kMinorUpScale},       // rook against minor
      {"8/8/2pp4/4k3/8/3BK3/8/8 w - - 0 1", 150, kMinorUpScale},      // minor against pawns
      {"8/8/2pp4/4k3/8/3BK3/8/8 w - - 0 1", -150, kDrawishScaleOne},  // the pawns ahead
      {"8/8/4k3/3r4/8/3QK3/8/8 w - - 0 1", 600, kDrawishScaleOne},    // queen against rook
      {"8/8/2n1k3/8/8/2BBK3/8/8 w - - 0 1", 500, kDrawishScaleOne},   // the bishop pair against a knight
      {"8/8/4k3/8/8/3RK3/8/8 w - - 0 1", 900, kDrawishScaleOne},      // a rook up
      {"8/8/4k3/3r4/8/3RK3/3P4/8 w - - 0 1", 100, kDrawishScaleOne},  // rooks, a pawn up
      {"8/4k3/8/2b5/3P4/3BK3/5P2/8 w - - 0 1", 200, kOppositeBishopsScale},       // opposite bishops
      {"8/4k3/8/2b5/3P4/3BK3/5P2/8 w - - 0 1", -200, kMinorUpScale},              // no pawns, not ahead
      {"8/4kp2/6p1/2b5/PP1P4/3BK3/5P2/8 w - - 0 1", 200, kOppositeBishopsScale},  // four pawns
      {"8/4k3/8/2b5/PP1P4/3BK1P1/5P2/8 w - - 0 1", 300, kDrawishScaleOne},        // five pawns
      {"8/4k3/4b3/8/3P4/3BK3/5P2/8 w - - 0 1", 200, kDrawishScaleOne},            // bishops of one colour
      {"8/4k3/8/2b5/3P4/3BKN2/5P2/8 w - - 0 1", 300, kDrawishScaleOne},           // and a knight
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 40, kDrawishScaleOne},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DrawishScale(BoardFromFEN(c.fen), c.score), c.scale) << c.fen << " " << c.score;
    EXPECT_EQ(DrawishScale(BoardFromFEN(MirrorFEN(c.fen)), c.score), c.scale)
        << MirrorFEN(c.fen) << " " << c.score;
  }
}

TEST(DrawishScaling, ScalesTowardZeroWithoutReachingIt) {
  const GameBoard drawish = BoardFromFEN("8/8/4k3/3r4/8/3BK3/3R4/8 w - - 0 1");
  const GameBoard pawns = BoardFromFEN("4k3/pppp4/8/8/8/3B4/PPPP4/4K3 w - - 0 1");
  const struct {
    int score;
    int scaled;
  } cases[] = {{400, 100}, {-400, -100}, {401, 100}, {-403, -100}, {8, 2}, {3, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ScaleDrawishScore(drawish, c.score), c.scaled) << c.score;
  for (int score : {-3000, -401, 0, 7, 3000}) EXPECT_EQ(ScaleDrawishScore(pawns, score), score);
}

}  // namespace
