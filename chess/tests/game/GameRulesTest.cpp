// End-of-game rules on positions made the way the game makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Board.h"
#include "Console.h"
#include "Fen.h"
#include "GameLoop.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "Startup.h"

namespace {

// Plays short games into a history array and checks which end-of-game rule applies to the last
// position, then checks the end messages and mate announcements. RuleAfter has PlayIntoHistory set
// up a FEN and add one board per move, and passes the final board to EndOfGameRule. Boards point
// to their predecessors inside this shared array, so it must outlive the call, and each new game
// writes over the last.
GameBoard sHistory[kGameHistorySize];

// Sets up `fen` as start-up does and plays `moves` (long algebraic) into the history as the
// game loop does; returns the index of the last position.
int PlayIntoHistory(const char* fen, const std::vector<const char*>& moves) {
  FenError error;
  int cur = SetupHistoryFromFEN(fen, sHistory, kGameHistorySize, error);
  EXPECT_GE(cur, 0) << error.message;
  for (const char* name : moves) {
    Move legal[kMaxMoves];
    int count = LegalMoves(sHistory[cur], legal);
    // Squares count from a1 = 0, eight to a rank: "h1h2" gives from 7 and to 15.
    int from = (name[0] - 'a') + 8 * (name[1] - '1');
    int to = (name[2] - 'a') + 8 * (name[3] - '1');
    int found = -1;
    for (int i = 0; i < count; ++i) {
      // Only the two squares are compared, so among promotions sharing them the last generated
      // would win; no move listed here promotes.
      if (legal[i].from == from && legal[i].to == to) found = i;
    }
    EXPECT_GE(found, 0) << name;
    // EXPECT_GE records the failure but does not stop, so this return keeps index -1 away from
    // `legal`.
    if (found < 0) return cur;
    sHistory[cur + 1] = sHistory[cur];
    // Must follow the copy, which brings along the previous board's own parent.
    sHistory[cur + 1].parent = &sHistory[cur];
    MakeMove(sHistory[cur + 1], legal[found]);
    // Hands the turn over, so that the next LegalMoves call serves the other player.
    SwapSides(sHistory[cur + 1]);
    ++cur;
  }
  return cur;
}

GameEnd RuleAfter(const char* fen, const std::vector<const char*>& moves) {
  return EndOfGameRule(sHistory[PlayIntoHistory(fen, moves)]);
}

TEST(EndOfGameRule, LackOfForceFollowsTheMaterialCases) {
  struct Case { const char* fen; GameEnd end; };
  const Case cases[] = {
      {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", GameEnd::LackOfForce},      // bare kings
      {"8/8/4k3/8/8/3KN3/8/8 b - - 0 1", GameEnd::LackOfForce},     // knight
      {"8/8/4k3/8/8/3KB3/8/8 w - - 0 1", GameEnd::LackOfForce},     // bishop
      {"8/8/4k3/8/8/2NKN3/8/8 b - - 0 1", GameEnd::LackOfForce},    // two knights, bare king to move
      {"8/8/4k3/8/8/2NKN3/8/8 w - - 0 1", GameEnd::LackOfForce},    // two knights to move
      {"8/8/3bk3/8/8/3KN3/8/8 w - - 0 1", GameEnd::LackOfForce},    // knight against bishop
      {"8/8/2nkn3/8/8/2NKN3/8/8 w - - 0 1", GameEnd::None},         // two knights each
      {"8/8/4k3/8/8/2BKN3/8/8 b - - 0 1", GameEnd::None},           // knight and bishop
      {"8/8/4k3/8/8/3KR3/8/8 b - - 0 1", GameEnd::None},            // rook
      {"8/8/4k3/8/8/3KN3/7P/8 b - - 0 1", GameEnd::None},           // a pawn stays on
  };
  for (const Case& c : cases) EXPECT_EQ(RuleAfter(c.fen, {}), c.end) << c.fen;
}

TEST(EndOfGameRule, TheFourthOccurrenceIsARepetitionAndTheThirdIsNot) {
  const char* fen = "r3k3/8/8/8/8/8/8/4K2R w - - 0 1";
  std::vector<const char*> shuffle = {"h1h2", "a8a7", "h2h1", "a7a8"};
  std::vector<const char*> moves;
  // Four half-moves bring both rooks home, so two rounds show the starting position at half-moves
  // 0, 4 and 8. The FEN grants no castling rights that the rook moves could lose.
  for (int round = 0; round < 2; ++round) moves.insert(moves.end(), shuffle.begin(), shuffle.end());
  EXPECT_EQ(RuleAfter(fen, moves), GameEnd::None) << "third occurrence";
  moves.insert(moves.end(), shuffle.begin(), shuffle.end());
  EXPECT_EQ(RuleAfter(fen, moves), GameEnd::Repetition) << "fourth occurrence";
}

TEST(EndOfGameRule, FiftyMovesAtAHalfMoveClockOfOneHundred) {
  // The quiet rook move adds one to the FEN's clock: 98 becomes 99, still short, and 99 becomes
  // 100.
  EXPECT_EQ(RuleAfter("r3k3/8/8/8/8/8/8/4K2R w - - 98 80", {"h1h2"}), GameEnd::None);
  EXPECT_EQ(RuleAfter("r3k3/8/8/8/8/8/8/4K2R w - - 99 80", {"h1h2"}), GameEnd::FiftyMoves);
  // A pawn move resets the count.
  EXPECT_EQ(RuleAfter("r3k3/8/8/8/8/8/7P/4K3 w - - 99 80", {"h2h3"}), GameEnd::None);
}

TEST(EndOfGameRule, NoLegalMoveIsCheckmateInCheckAndStalemateOtherwise) {
  EXPECT_EQ(RuleAfter("k7/8/1K6/8/8/8/8/7R w - - 0 1", {"h1h8"}), GameEnd::Checkmate);
  // The king on b6 blocks the rook's file, leaving Black b8.
  EXPECT_EQ(RuleAfter("k7/8/1K6/8/8/8/8/1R6 w - - 0 1", {"b1b2"}), GameEnd::None);
  EXPECT_EQ(RuleAfter("k7/8/8/8/8/8/1Q6/2K5 w - - 0 1", {"b2b6"}), GameEnd::Stalemate);
}

TEST(EndOfGameRule, MessagesAreTheGamesOwn) {
  EXPECT_STREQ(EndOfGameMessage(GameEnd::LackOfForce), "  Draw (lack of force)");
  EXPECT_STREQ(EndOfGameMessage(GameEnd::Repetition), "  Draw (triple repetition)");
  EXPECT_STREQ(EndOfGameMessage(GameEnd::FiftyMoves), "  Draw (50 move rule)");
  EXPECT_STREQ(EndOfGameMessage(GameEnd::Checkmate), "  Checkmate");
  EXPECT_STREQ(EndOfGameMessage(GameEnd::Stalemate), "  Draw (stalemate)");
  // None yields a null pointer, not an empty string.
  EXPECT_EQ(EndOfGameMessage(GameEnd::None), nullptr);
}

TEST(AnnounceMate, OnlyScoresFrom9937To9998AreAnnounced) {
  struct Case { int score; const char* text; };
  // The expected counts fit (10000 - score) / 2 rounded down: 63 / 2 gives 31, 5 / 2 gives 2.
  const Case cases[] = {
      {9936, ""},
      {9937, "  Mate in at most 31\n\n"},
      {9995, "  Mate in at most 2\n\n"},
      {9997, "  Mate in 1\n\n"},
      {9998, "  Mate in at most 1\n\n"},
      {9999, ""},
      {-9997, ""},
  };
  for (const Case& c : cases) {
    ConsoleRedirectForTest("");
    AnnounceMate(c.score);
    EXPECT_EQ(ConsoleTakeOutput(), c.text) << c.score;
    // Undone for each case, and reached even after a mismatch because EXPECT_EQ carries on.
    ConsoleRestoreStandardStreams();
  }
}

}  // namespace
