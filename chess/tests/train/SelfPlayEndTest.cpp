// The rules that end a self-play game: the game's own, and the engine's dead
// draws, which end it as a draw so that the training targets learn them.
#include <gtest/gtest.h>

#include "SelfPlay.h"
#include "TestPositions.h"

namespace {

TEST(SelfPlayRuleEnd, TheGamesRulesAndTheEnginesDeadDraws) {
  const struct {
    const char* fen;
    GameEnd end;
  } cases[] = {
      {"8/8/4k3/8/8/2B1BK2/8/8 w - - 0 1", GameEnd::LackOfForce},     // two bishops on dark squares
      {"8/3b4/4k3/8/8/3B1K2/4B3/8 b - - 0 1", GameEnd::LackOfForce},  // light bishops on both sides
      {"8/8/4k3/8/8/3BK3/8/8 w - - 0 60", GameEnd::LackOfForce},      // a bishop, as the game says too
      {"8/8/2n1k3/8/8/3KB3/8/8 w - - 0 1", GameEnd::LackOfForce},  // bishop against knight: the game's rule
      {"8/8/4k3/8/8/2BB1K2/8/8 w - - 0 1", GameEnd::None},         // the bishop pair
      {"8/8/4k3/8/8/2B1BK2/P7/8 w - - 0 1", GameEnd::None},        // and a pawn
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", GameEnd::Stalemate},
  };
  for (const auto& c : cases) EXPECT_EQ(SelfPlayRuleEnd(BoardFromFEN(c.fen)), c.end) << c.fen;
}

}  // namespace
