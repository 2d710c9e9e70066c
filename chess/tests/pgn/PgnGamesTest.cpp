// PGN games from match runners become the records the self-play keeps; games
// that do not read are skipped and counted, and the games after them still read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PgnGames.h"

namespace {

TEST(PgnGames, ReadsTheRunnersScoreComments) {
  const struct {
    const char* comment;
    bool score;
    int centipawns;
  } cases[] = {
      {"+0.31/14 0.512s", true, 31},  {"-0.25/13 0.4s", true, -25},   {"0.00/1 0s", true, 0},
      {" +1.005/3 0.1s", true, 101},  {"-12.5/20 1.2s", true, -1250}, {"+3/9", true, 300},
      {"-M5/20 1.0s", false, 0},      {"+M1/1 0.01s", false, 0},      {"book", false, 0},
      {"+0.31", false, 0},            {"+0.31/ 1s", false, 0},         {"", false, 0},
      {"White mates", false, 0},      {"+99.99/30 1s", false, 0},      {"-0.5x/3", false, 0},
  };
  for (const auto& c : cases) {
    int centipawns = 12345;
    EXPECT_EQ(PgnCommentScore(c.comment, centipawns), c.score) << c.comment;
    if (c.score) {
      EXPECT_EQ(centipawns, c.centipawns) << c.comment;
    }
  }
}

// Book moves, a capture, a mate score and a check give no record; the others
// keep the position before the move with the mover's score and the game's result for it.
TEST(PgnGames, KeepsThePositionsTheSelfPlayWouldKeep) {
  const std::string text =
      "[Event \"t\"]\n[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n"
      "1. e4 {book} e5 {book} 2. Nf3 {+0.31/14 0.512s} Nc6 {-0.25/13 0.4s} 3. Bb5 {+0.40/12 0.3s}\n"
      "a6 $6 {-0.30/12 0.2s} (3... Nf6 {+0.1/1 0s} 4. O-O) 4. Bxc6 {+0.35/12 0.2s} dxc6 {-0.20/11 0.1s}\n"
      "5. O-O {+0.50/12 0.3s} Bd6 {-M5/20 1.0s} 6. d4 {+0.20/10 0.1s} Bb4 {-0.1/9 0.1s} 7. c3 {+0.7/9 0.1s}\n"
      "Bxc3 {-0.2/8 0.1s} 8. bxc3 {+1.0/8 0.1s} 1-0\n";
  std::vector<TrainingRecord> records;
  PgnTally tally;
  PgnGamesToRecords(text, records, tally);
  EXPECT_EQ(tally.games, 1u);
  EXPECT_EQ(tally.skipped, 0u);
  EXPECT_TRUE(tally.faults.empty());
  const struct {
    const char* fen;
    int score;
    int result;
  } expected[] = {
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 0 2", 31, ResultWin},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b - - 0 2", -25, ResultLoss},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w - - 0 3", 40, ResultWin},
      {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b - - 0 3", -30, ResultLoss},
      {"r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQK2R w - - 0 5", 50, ResultWin},
      {"r1bqk1nr/1pp2ppp/p1pb4/4p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 w - - 0 6", 20, ResultWin},
      {"r1bqk1nr/1pp2ppp/p1pb4/4p3/3PP3/5N2/PPP2PPP/RNBQ1RK1 b - - 0 6", -10, ResultLoss},
      {"r1bqk1nr/1pp2ppp/p1p5/4p3/1b1PP3/5N2/PPP2PPP/RNBQ1RK1 w - - 0 7", 70, ResultWin},
      // Bxc3 and bxc3 are captures.
  };
  ASSERT_EQ(records.size(), std::size(expected));
  EXPECT_EQ(tally.positions, records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(RecordToFEN(records[i]), expected[i].fen) << i;
    EXPECT_EQ(records[i].score, expected[i].score) << i;
    EXPECT_EQ(records[i].result, expected[i].result) << i;
    EXPECT_EQ(records[i].game, 0) << i;
  }
}

TEST(PgnGames, SkipsAndCountsGamesThatDoNotRead) {
  // Each bad game stands between two good ones of one record each.
  const std::string good = "[Result \"0-1\"]\n\n1. d4 {+0.10/5 0.1s} 0-1\n\n";
  const struct {
    std::string game;
    std::string fault;
  } cases[] = {
      {"[Result \"1-0\"]\n\n1. e4 e5 2. Ke3 {+0.1/3 0.1s} 1-0\n\n", "move 3 \"Ke3\" is not a legal move"},
      {"[Result \"1-0\"]\n\n1. e4 e5 2. N {+0.1/3 0.1s} 1-0\n\n", "move 3 \"N\" is not a legal move"},
      {"[Result \"*\"]\n\n1. e4 {+0.1/3 0.1s} *\n\n", "no result (\"*\")"},
      {"[Result \"1-0\"]\n\n1. e4 {+0.1/3 0.1s} 0-1\n\n", "the Result tag 1-0 differs from the result 0-1"},
      {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 1-0\n\n",
       "the FEN tag does not read (White has 0 kings, not one)"},
      {"[Result \"1-0\"]\n\n1. e4 {unclosed 1-0\n\n", "a comment left open"},
      {"[Result \"1-0\"]\n\n1. e4 (1. d4 {x} 1-0\n\n", "a variation left open"},
      {"[Result \"1-0\"]\n\n1. e4 ) e5 1-0\n\n", "a stray ')'"},
      {"[Result \"1-0\n\n1. e4 1-0\n\n", "a tag line that does not read"},
      {"[Result \"1-0\"]\n\n1. e4 e5\n\n", "a tag inside the moves (no result before the next game)"},
      {"[Result \"1-0\"]\n\n1. \xff\xfe\x01 1-0\n\n", "move 1 \"\xff\xfe\x01\" is not a legal move"},
  };
  for (const auto& c : cases) {
    std::vector<TrainingRecord> records;
    PgnTally tally;
    // A comment left open takes the rest of the text: that game comes last.
    const bool swallowed = c.fault == "a comment left open";
    PgnGamesToRecords(good + c.game + (swallowed ? "" : good), records, tally);
    EXPECT_EQ(tally.games, swallowed ? 2u : 3u) << c.fault;
    EXPECT_EQ(tally.skipped, 1u) << c.fault;
    ASSERT_EQ(tally.faults.size(), 1u) << c.fault;
    EXPECT_EQ(tally.faults[0], "game 2: " + c.fault);
    EXPECT_EQ(records.size(), swallowed ? 1u : 2u) << c.fault;
    EXPECT_EQ(tally.positions, records.size()) << c.fault;
  }
}

// A game from a FEN tag, with Black to move, and castling queen's side.
TEST(PgnGames, StartsFromTheFenTag) {
  const std::string text =
      "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 20\"]\n[SetUp \"1\"]\n[Result \"1/2-1/2\"]\n\n"
      "20... O-O-O {-0.05/7 0.1s} 21. O-O {+0.00/7 0.1s} 1/2-1/2\n";
  std::vector<TrainingRecord> records;
  PgnTally tally;
  PgnGamesToRecords(text, records, tally);
  EXPECT_EQ(tally.skipped, 0u) << (tally.faults.empty() ? "" : tally.faults[0]);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(RecordToFEN(records[0]), "r3k2r/8/8/8/8/8/8/R3K2R b - - 0 20");
  EXPECT_EQ(RecordToFEN(records[1]), "2kr3r/8/8/8/8/8/8/R3K2R w - - 0 21");
  EXPECT_EQ(records[0].score, -5);
  EXPECT_EQ(records[1].result, ResultDraw);
}

}  // namespace
