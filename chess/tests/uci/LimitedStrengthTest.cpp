// Limited strength: the levels across the range, and the choice among the
// root lines of a real search, over many seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "CommandInput.h"
#include "EngineOptions.h"
#include "GamePosition.h"
#include "Legal.h"
#include "LimitedStrength.h"
#include "ProtocolOutput.h"
#include "RootSearch.h"
#include "Search.h"
#include "SearchThread.h"

namespace {

constexpr int kSeeds = 1000;

const GameBoard& Position(const std::string& fen) {
  std::string line = "fen " + fen;
  std::string fault;
  EXPECT_TRUE(SetUciPosition(SplitWords(line), fault)) << fault;
  return UciCurrentPosition();
}

// The root lines a limited search chooses among, from a search of `depth` on a fresh table.
int SearchLines(const GameBoard& board, int depth) {
  EXPECT_TRUE(ResizeTranspositionTable(1));
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  SearchThread& thread = gMainSearchThread;
  SetVisitBudget(thread, 0);
  const int count = PrepareRootMoves(thread, board, moves, scores);
  PrincipalVariation pv;
  DeepenRootMoves(thread, board, count, moves, scores, depth, kLimitedLines, 1 << 30, 1 << 30, 1 << 30, pv);
  return thread.progress.lineCount;
}

// The moves played over kSeeds seeds, by their text, from lines already
// searched: the best unless the move is a tempted one.
std::map<std::string, int> Choices(const GameBoard& board, const RootLine* lines, int count, int elo) {
  std::map<std::string, int> chosen;
  const StrengthLevel level = LevelForElo(elo);
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SeedLimitedStrength(seed);
    const int k = TemptedThisMove(level) ? ChooseLimitedLine(gMainSearchThread, board, lines, count, level) : 0;
    EXPECT_GE(k, 0);
    EXPECT_LT(k, count);
    ++chosen[MoveToLAN(lines[k].pv.moves[0])];
  }
  return chosen;
}

TEST(LimitedStrength, LevelsGrowWithTheEloAndStopAtTheRange) {
  StrengthLevel previous = LevelForElo(kMinUciElo);
  EXPECT_GT(previous.visits, 0u);
  for (int elo = kMinUciElo + 50; elo <= kMaxUciElo; elo += 50) {
    const StrengthLevel level = LevelForElo(elo);
    EXPECT_GT(level.visits, previous.visits) << elo;
    EXPECT_LE(level.chancePermille, previous.chancePermille) << elo;
    EXPECT_LE(level.toleranceCp, previous.toleranceCp) << elo;
    previous = level;
  }
  EXPECT_LT(LevelForElo(kMaxUciElo).chancePermille, LevelForElo(kMinUciElo).chancePermille);
  EXPECT_LT(LevelForElo(kMaxUciElo).toleranceCp, LevelForElo(kMinUciElo).toleranceCp);
  EXPECT_EQ(LevelForElo(kMinUciElo - 500).visits, LevelForElo(kMinUciElo).visits);
  EXPECT_EQ(LevelForElo(kMaxUciElo + 500).visits, LevelForElo(kMaxUciElo).visits);
  EXPECT_LE(kMinUciElo, kDefaultUciElo);
  EXPECT_LE(kDefaultUciElo, kMaxUciElo);
  EXPECT_LE(kMinUciElo, 1350);
  EXPECT_GE(kMaxUciElo, 1600);
}

// Quiet positions with several moves of about the same worth: a non-best
// move comes at the level's chance, spread over the lines that pass, and
// only legal root moves ever come out.
TEST(LimitedStrength, PlaysAnotherMoveThanTheBestAtTheLevelsRate) {
  const char* const quiet[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
      "rnbqkb1r/ppp1pppp/5n2/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R w KQkq - 2 3",
      "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
  };
  for (int elo : {kMinUciElo, kMaxUciElo}) {
    const StrengthLevel level = LevelForElo(elo);
    const double chance = level.chancePermille / 1000.0;
    int tempting = 0;
    for (const char* fen : quiet) {
      const GameBoard& board = Position(fen);
      const int count = SearchLines(board, 5);
      ASSERT_EQ(count, kLimitedLines) << fen;
      RootLine lines[kLimitedLines];
      for (int k = 0; k < count; ++k) lines[k] = gMainSearchThread.progress.lines[k];
      const std::map<std::string, int> chosen = Choices(board, lines, count, elo);
      const std::string best = MoveToLAN(lines[0].pv.moves[0]);
      int others = 0;
      for (const auto& [move, times] : chosen) {
        Move legal;
        EXPECT_TRUE(FindLegalMove(board, move, legal)) << fen << " " << move;
        if (move != best) others += times;
      }
      // Either some line is within the tolerance, and then it is taken at
      // the chance (four standard deviations either way), or none is.
      bool passes = false;
      for (int k = 1; k < count; ++k) passes = passes || lines[k].score >= lines[0].score - level.toleranceCp;
      if (others > 0) ++tempting;
      const double rate = static_cast<double>(others) / kSeeds;
      const double spread = 4 * std::sqrt(chance * (1 - chance) / kSeeds);
      if (others > 0 || passes) {
        EXPECT_NEAR(rate, chance, spread) << fen << " at " << elo;
      }
      // The low level tempts in every one of these positions, and not always to the same move.
      if (elo == kMinUciElo) {
        EXPECT_GT(others, 0) << fen;
        EXPECT_GE(chosen.size(), 3u) << fen;
      }
    }
    if (elo == kMaxUciElo) {
      EXPECT_GE(tempting, 1);
    }
  }
}

// After 1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 the bishop must move or take: a line
// that leaves it to the pawn never passes, whatever its search score says.
TEST(LimitedStrength, NeverLeavesAPieceHangingInTheUpperHalf) {
  const GameBoard& board = Position("r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4");
  const char* const safe[] = {"b5a4", "b5c6", "b5c4", "b5e2", "b5d3", "b5f1"};
  auto IsSafe = [&](const std::string& move) {
    for (const char* s : safe)
      if (move == s) return true;
    return false;
  };
  const int upperHalf = (kMinUciElo + kMaxUciElo) / 2;
  for (int elo : {upperHalf, (upperHalf + kMaxUciElo) / 2, kMaxUciElo}) {
    // The lines of a real search at this level's depth ...
    const int count = SearchLines(board, 4);
    RootLine lines[kMaxRootLines];
    for (int k = 0; k < count; ++k) lines[k] = gMainSearchThread.progress.lines[k];
    for (const auto& [move, times] : Choices(board, lines, count, elo)) EXPECT_TRUE(IsSafe(move)) << move << " " << elo;
    // ... and lines that all claim the best score, the hanging ones among them.
    const char* const claimed[] = {"b5a4", "e1g1", "d2d3", "b5c6", "b1c3"};
    for (int k = 0; k < 5; ++k) {
      lines[k].score = lines[0].score;
      lines[k].depth = 4;
      lines[k].pv.count = 1;
      ASSERT_TRUE(FindLegalMove(board, claimed[k], lines[k].pv.moves[0]));
    }
    const std::map<std::string, int> chosen = Choices(board, lines, 5, elo);
    for (const auto& [move, times] : chosen) EXPECT_TRUE(IsSafe(move)) << move << " " << elo;
    EXPECT_GT(chosen.count("b5c6"), 0u) << elo;  // the safe alternative is still taken
  }
}

// A mate is never passed up for a slower one, whatever the dice say: a
// player who always could mate later would never mate. (The lines claim
// mates the quiescence search cannot see, so only the score tells.)
TEST(LimitedStrength, NeverPassesUpAMate) {
  const GameBoard& board = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const char* const moves[] = {"e2e4", "d2d4", "g1f3", "c2c4"};
  RootLine lines[kLimitedLines];
  for (int k = 0; k < kLimitedLines; ++k) {
    lines[k].score = kMateScore - 5 - 2 * k;
    lines[k].depth = 8;
    lines[k].pv.count = 1;
    ASSERT_TRUE(FindLegalMove(board, moves[k], lines[k].pv.moves[0]));
  }
  ASSERT_GT(lines[kLimitedLines - 1].score, kMateBound);
  std::map<std::string, int> chosen = Choices(board, lines, kLimitedLines, kMinUciElo);
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen.begin()->first, "e2e4");
  // Without the mate the same lines are a choice.
  for (int k = 0; k < kLimitedLines; ++k) lines[k].score = 30 - 2 * k;
  chosen = Choices(board, lines, kLimitedLines, kMinUciElo);
  EXPECT_EQ(chosen.size(), 4u);
}

}  // namespace
