// The engine's own search: its rules one by one, where they must and must
// not fire, the histories' limits, and the results the console's search
// already gets right (mates exact, the same answer to forced lines).
#include <gtest/gtest.h>

#include "Accumulator.h"
#include "BuiltinNetwork.h"
#include "EngineHistory.h"
#include "EngineRules.h"
#include "EngineSearch.h"
#include "Evaluate.h"
#include "Quiescence.h"
#include "RootSearch.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"
#include "StaticEvaluation.h"

namespace {

class EngineSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEngineSearch();
    ResetSearchState();
    ClearEngineHistory(*gMainSearchThread.history);
  }
  void TearDown() override {
    ResetSearchState();
    SetNodeSearch(Search);
    gMainSearchThread.history = nullptr;
  }

  // One interior node searched by the engine with a null window at `beta`.
  int SearchNode(const GameBoard& node, bool isPV, int depth, int beta, uint64_t& visits) {
    sTTClock = 1;
    PrincipalVariation pv{};
    const uint64_t before = VisitsOf(gMainSearchThread);
    const int score = EngineSearch(gMainSearchThread, isPV, node, depth, true, beta - 1, beta, 2, pv);
    visits = VisitsOf(gMainSearchThread) - before;
    return score;
  }
};

TEST(EngineRules, HistoryEntriesStayWithinTheirLimitUnderAnyRunOfUpdates) {
  int16_t entry = 0;
  int last = 0;
  for (int i = 0; i < 200; ++i) {
    UpdateHistoryEntry(entry, HistoryBonus(20));
    EXPECT_GE(entry, last) << "a bonus never lowers an entry";
    EXPECT_LE(entry, kHistoryLimit);
    last = entry;
  }
  EXPECT_GT(entry, kHistoryLimit * 9 / 10) << "repeated bonuses approach the limit";
  for (int i = 0; i < 400; ++i) {
    UpdateHistoryEntry(entry, -HistoryBonus(20));
    EXPECT_GE(entry, -kHistoryLimit);
  }
  EXPECT_LT(entry, -kHistoryLimit * 9 / 10) << "and maluses the other limit";
  // A full entry moves less under the same bonus than an empty one.
  int16_t empty = 0;
  int16_t full = static_cast<int16_t>(kHistoryLimit / 2);
  UpdateHistoryEntry(empty, 800);
  UpdateHistoryEntry(full, 800);
  EXPECT_EQ(empty, 800);
  EXPECT_LT(full - kHistoryLimit / 2, 800);
}

TEST(EngineRules, TheBonusGrowsWithDepthUpToACap) {
  EXPECT_GT(HistoryBonus(1), 0);
  for (int depth = 2; depth < 40; ++depth) {
    EXPECT_GE(HistoryBonus(depth), HistoryBonus(depth - 1));
    EXPECT_LE(HistoryBonus(depth), kHistoryLimit / 8) << "one cut-off never fills an entry";
  }
  EXPECT_EQ(HistoryBonus(39), HistoryBonus(60));
}

TEST(EngineRules, ReverseFutilityOnlyFarAboveBetaAndNeverNearAMate) {
  struct Case {
    int depth, eval, beta;
    bool improving, prunes;
  } cases[] = {
      {1, 200, 100, false, true},
      {1, 179, 100, false, false},  // 80 a ply of margin
      {1, 100, 100, true, true},    // improving takes a ply off the margin
      {3, 339, 100, false, false},
      {3, 340, 100, false, true},
      {8, 800, 100, false, true},
      {9, 3000, 100, false, false},  // too deep to trust the evaluation
      {2, 9800, 100, false, false},  // a table win or a mate is searched
      {2, 500, -9800, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReverseFutilityPrunes(c.depth, c.eval, c.beta, c.improving), c.prunes)
        << "depth " << c.depth << " eval " << c.eval << " beta " << c.beta << " improving " << c.improving;
  }
}

TEST(EngineRules, LateMovesAreCutLaterWhenImprovingAndAtDepth) {
  for (int depth = 1; depth <= kLateMovePruningDepth; ++depth) {
    EXPECT_GE(LateMoveQuietLimit(depth, false), 2) << "the first quiet moves are always searched";
    EXPECT_GT(LateMoveQuietLimit(depth, true), LateMoveQuietLimit(depth, false));
    if (depth > 1) {
      EXPECT_GT(LateMoveQuietLimit(depth, false), LateMoveQuietLimit(depth - 1, false));
    }
  }
  EXPECT_TRUE(FutilityPrunes(1, -300, 0));
  EXPECT_FALSE(FutilityPrunes(1, -199, 0));
  EXPECT_FALSE(FutilityPrunes(kFutilityDepth + 1, -5000, 0));
  EXPECT_LT(CaptureExchangeFloor(3), QuietExchangeFloor(3)) << "a capture may give more back than a quiet move";
}

TEST(EngineRules, TheNullMoveIsSearchedShallowerDeeperDownAndFurtherAboveBeta) {
  EXPECT_GE(NullMoveReduction(2, 0, 0), 3) << "at least the classic three plies";
  for (int depth = 3; depth < 30; ++depth) {
    EXPECT_GE(NullMoveReduction(depth, 0, 0), NullMoveReduction(depth - 1, 0, 0));
  }
  EXPECT_GT(NullMoveReduction(12, 0, 0), NullMoveReduction(3, 0, 0));
  EXPECT_GT(NullMoveReduction(8, 400, 0), NullMoveReduction(8, 0, 0));
  // The lead counts only so far: a rook up reduces no more than a piece and a half.
  EXPECT_EQ(NullMoveReduction(8, 5000, 0), NullMoveReduction(8, 600, 0));
}

TEST(EngineRules, ReductionsGrowWithDepthAndNumberAndShrinkForGoodMoves) {
  FillReductionTable();
  EXPECT_EQ(LateMoveReductionBase(3, 1), 0) << "the first move is never reduced by the table";
  EXPECT_GE(LateMoveReductionBase(20, 30), 3);
  for (int depth = 2; depth < 40; ++depth) {
    for (int number = 2; number < 40; ++number) {
      EXPECT_GE(LateMoveReductionBase(depth, number), LateMoveReductionBase(depth - 1, number));
      EXPECT_GE(LateMoveReductionBase(depth, number), LateMoveReductionBase(depth, number - 1));
    }
  }
  const QuietMoveFacts plain{12, 20, 11, 0, false, false, false, false};
  const int base = QuietMoveReduction(plain);
  ASSERT_GT(base, 2);
  QuietMoveFacts facts = plain;
  facts.isPV = true;
  EXPECT_LT(QuietMoveReduction(facts), base);
  facts = plain;
  facts.killerOrCounter = true;
  EXPECT_LT(QuietMoveReduction(facts), base);
  facts = plain;
  facts.givesCheck = true;
  EXPECT_LT(QuietMoveReduction(facts), base);
  facts = plain;
  facts.history = kHistoryLimit * 2;
  EXPECT_LT(QuietMoveReduction(facts), base);
  facts.history = -kHistoryLimit * 2;
  EXPECT_GT(QuietMoveReduction(facts), base);
  // Never into the quiescence search, never below none.
  facts = plain;
  facts.newDepth = 2;
  EXPECT_EQ(QuietMoveReduction(facts), 1);
  facts = QuietMoveFacts{3, 2, 2, kHistoryLimit * 3, true, true, true, true};
  EXPECT_EQ(QuietMoveReduction(facts), 0);
}

// White a queen up with nothing hanging: off the principal variation the node
// returns its evaluation unsearched; on it, or deeper, it is searched.
TEST_F(EngineSearchTest, ReverseFutilityFiresOnlyOffThePrincipalVariationAtShallowDepth) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/ppp2ppp/8/8/8/8/PPP2PPP/3QK3 w - - 0 1"));
  GameBoard scratch = line.Now();
  const int eval = Evaluate(scratch, -kInfinityScore, kInfinityScore);
  ASSERT_GT(eval, 600);
  uint64_t visits = 0;
  EXPECT_EQ(SearchNode(line.Now(), false, 3, 100, visits), eval);
  EXPECT_EQ(visits, 1u);
  SearchNode(line.Now(), true, 3, 100, visits);
  EXPECT_GT(visits, 1u) << "a PV node is searched";
  SearchNode(line.Now(), false, kReverseFutilityDepth + 1, 100, visits);
  EXPECT_GT(visits, 1u) << "a deep node is searched";
}

// Mates are found and scored exactly as the console's search scores them,
// whatever the engine prunes or reduces on the way.
TEST_F(EngineSearchTest, MateScoresStayExact) {
  const char* const mates[] = {
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",                          // back rank, mate in 1
      "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",  // Qxf7, mate in 1
      "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",    // Qg6, mate in 3
      "8/8/8/8/8/4k3/8/1Q2K3 w - - 0 1",                                // queen against king
  };
  for (const char* fen : mates) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, fen));
    PrincipalVariation pv{};
    SetNodeSearch(Search);
    ResetSearchState();
    const int console = IterativeDeepening(gMainSearchThread, line.Now(), 12, 1 << 30, 1 << 30, 1 << 30, pv);
    UseEngineSearch();
    ResetSearchState();
    const int engine = IterativeDeepening(gMainSearchThread, line.Now(), 12, 1 << 30, 1 << 30, 1 << 30, pv);
    EXPECT_GT(console, kMateBound) << fen;
    EXPECT_EQ(engine, console) << fen;
  }
}

// Positions with one winning line (sacrifices, quiet key moves, a queen
// into a pawn's reach) that the pruning must not cut away, at a depth where
// the console's search also finds them.
struct WinningLineCase {
  const char* fen;
  const char* best;  // the first move of the line, by its squares
};

TEST_F(EngineSearchTest, FindsTheWinningLinesOfTacticalPositions) {
  const WinningLineCase cases[] = {
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "g3g6"},
      {"5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", "e3g3"},
      {"5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - 0 1", "c6c4"},
      {"r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1", "e7f7"},
      {"2br2k1/2q3rn/p2NppQ1/2p1P3/Pp5R/4P3/1P3PPP/3R2K1 w - - 0 1", "h4h7"},
      {"1r3r2/4q1kp/b1pp2p1/5p2/pPn1N3/6P1/P3PPBP/2QRR1K1 w - - 0 1", "e4d6"},
      {"k4r2/1R4pb/1pQp1n1p/3P4/5p1P/3P2P1/r1q1R2K/8 w - - 0 1", "b7b6"},
      {"rn1qr1k1/1p2np2/2p3p1/8/1pPb4/7Q/PB1P1PP1/2KR1B1R w - - 0 1", "h3h8"},
      {"2kr3r/pppq1ppp/3p1n2/bQ2p3/1n1PP3/1PN1BN1P/1PP2PP1/2KR3R b - - 0 1", "b4a2"},
  };
  for (const WinningLineCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    PrincipalVariation pv{};
    ResetSearchState();
    ClearTranspositionTable();
    IterativeDeepening(gMainSearchThread, line.Now(), 8, 1 << 30, 1 << 30, 1 << 30, pv);
    ASSERT_GT(pv.count, 0) << c.fen;
    EXPECT_EQ(NameOfMove(pv.moves[0]), c.best) << c.fen;
  }
}

// A position no side can win by force is a draw at every node of the
// engine's search, unsearched, as a repetition is; the console's search
// keeps its own rules (the classic evaluation sees a win in two bishops).
TEST_F(EngineSearchTest, DeadDrawsScoreZeroAtEveryNodeUnsearched) {
  const char* const fens[] = {
      "8/8/4k3/8/8/2B1BK2/8/8 w - - 0 1",    // two bishops on dark squares
      "8/8/4k3/2b5/8/2B1BK2/8/8 b - - 0 1",  // dark bishops on both sides
      "8/8/4k3/8/8/3BK3/8/8 w - - 0 60",     // a bishop
      "8/8/4k3/8/8/2NKN3/8/8 b - - 0 1",     // two knights
  };
  for (const char* fen : fens) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, fen));
    for (bool isPV : {false, true}) {
      for (int beta : {-200, 1, 200}) {
        uint64_t visits = 0;
        EXPECT_EQ(SearchNode(line.Now(), isPV, 6, beta, visits), 0) << fen << " beta " << beta;
        EXPECT_EQ(visits, 1u) << fen;
      }
    }
  }
  Line bishops;
  ASSERT_TRUE(SetUpLine(bishops, fens[0]));
  PrincipalVariation pv{};
  SetNodeSearch(Search);
  EXPECT_GT(Search(gMainSearchThread, true, bishops.Now(), 3, true, -kInfinityScore, kInfinityScore, 2, pv), 300);
  UseEngineSearch();
  EXPECT_EQ(IterativeDeepening(gMainSearchThread, bishops.Now(), 6, 1 << 30, 1 << 30, 1 << 30, pv), 0);
}

// The king takes the last knight into a dead draw among the captures: the
// engine's quiescence scores it 0, the console's by its evaluation.
TEST_F(EngineSearchTest, ACaptureIntoADeadDrawEndsTheQuiescenceAtZero) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "7k/6N1/8/8/8/4B3/8/K1B5 b - - 0 1"));
  EXPECT_EQ(EngineQuiescenceSearch(gMainSearchThread, line.Now(), kQuiescenceBudget, -kInfinityScore,
                                   kInfinityScore, 1),
            0);
  EXPECT_LT(QuiescenceSearch(gMainSearchThread, line.Now(), kQuiescenceBudget, -kInfinityScore, kInfinityScore, 1),
            -300);
}

// Two knights mate only with a check, which the dead-draw rule leaves to the search.
TEST_F(EngineSearchTest, TwoKnightsStillDeliverTheMateOnTheBoard) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "7k/5K2/5N2/4N3/8/8/8/8 w - - 0 1"));
  PrincipalVariation pv{};
  const int score = IterativeDeepening(gMainSearchThread, line.Now(), 4, 1 << 30, 1 << 30, 1 << 30, pv);
  EXPECT_EQ(score, kMateScore - 1);
  ASSERT_GT(pv.count, 0);
  EXPECT_EQ(NameOfMove(pv.moves[0]), "e5g6");
}

// The network's score in drawish endings: smaller in the engine's static
// evaluation than the network's own (the console's), and the same outside them.
TEST_F(EngineSearchTest, TheNetworkScoreIsScaledDownInDrawishEndingsOnlyForTheEngine) {
  ASSERT_EQ(UseBuiltinNetwork(), NetworkFileOk) << kBuiltinNetworkName;
  gEvaluationMode = EvaluationNetwork;
  const struct {
    const char* fen;
    bool drawish;
  } cases[] = {
      {"8/8/4k3/3r4/8/3BK3/3R4/8 w - - 0 1", true},                    // rook and bishop against rook
      {"8/8/4k3/3r4/8/3NK3/3R4/8 b - - 0 1", true},                    // rook and knight against rook
      {"8/8/2b1k3/8/8/2NBK3/8/8 w - - 0 1", true},                     // two minors against one
      {"8/8/2b1k3/8/8/3RK3/8/8 w - - 0 1", true},                      // rook against bishop
      {"8/4k3/8/2b5/3P4/3BK3/5P2/8 w - - 0 1", true},                  // opposite bishops, two pawns
      {"8/8/4k3/3r4/8/3QK3/8/8 w - - 0 1", false},                     // queen against rook
      {"8/8/2n1k3/8/8/2BBK3/8/8 w - - 0 1", false},                    // the bishop pair against a knight
      {"8/4k3/8/2b5/PP1P4/3BK1P1/5P2/8 w - - 0 1", false},             // opposite bishops, five pawns
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", false},
  };
  for (const auto& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    GameBoard board = line.Now();
    board.parent = nullptr;  // the accumulators made afresh
    ClearAccumulatorStack(*gMainSearchThread.accumulators);
    const int network = StaticEvaluation(gMainSearchThread, board, 0, -kInfinityScore, kInfinityScore);
    const int engine = EngineStaticEvaluation(gMainSearchThread, board, 0, -kInfinityScore, kInfinityScore);
    if (c.drawish) {
      ASSERT_GE(network > 0 ? network : -network, 20) << c.fen << ": too small to show the scaling";
      EXPECT_LT(engine > 0 ? engine : -engine, network > 0 ? network : -network) << c.fen;
      EXPECT_GT(engine * network, 0) << c.fen << ": scaled, not zeroed: " << engine << " from " << network;
    } else {
      EXPECT_EQ(engine, network) << c.fen;
    }
  }
  // Without a capture the quiescence stands pat: the engine's on the scaled score, the console's on the network's.
  Line quiet;
  ASSERT_TRUE(SetUpLine(quiet, "4k3/8/8/8/8/8/r7/4K1BR w - - 0 60"));
  GameBoard board = quiet.Now();
  board.parent = nullptr;
  ClearAccumulatorStack(*gMainSearchThread.accumulators);
  const int network = StaticEvaluation(gMainSearchThread, board, 0, -kInfinityScore, kInfinityScore);
  const int engine = EngineStaticEvaluation(gMainSearchThread, board, 0, -kInfinityScore, kInfinityScore);
  ASSERT_LT(engine > 0 ? engine : -engine, network > 0 ? network : -network);
  ASSERT_GT(engine * network, 0);
  EXPECT_EQ(EngineQuiescenceSearch(gMainSearchThread, board, kQuiescenceBudget, -kInfinityScore, kInfinityScore, 0),
            engine);
  EXPECT_EQ(QuiescenceSearch(gMainSearchThread, board, kQuiescenceBudget, -kInfinityScore, kInfinityScore, 0),
            network);
  // Far above beta off the principal variation a node returns its evaluation unsearched: the scaled one.
  ClearTranspositionTable();
  ClearAccumulatorStack(*gMainSearchThread.accumulators);
  uint64_t visits = 0;
  EXPECT_EQ(SearchNode(board, false, 1, engine - 100, visits), engine);
  EXPECT_EQ(visits, 1u);
  gEvaluationMode = EvaluationClassic;
}

}  // namespace
