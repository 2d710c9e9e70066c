// Fixed-depth searches of a few telling positions, made the way the game makes
// them, with their node counts, best moves and scores pinned. Any change to the
// search moves the bench signature; which of these moves with it tells where
// to look first.
#include <gtest/gtest.h>

#include <ostream>

#include "ChessBench.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"

namespace {

struct PinnedCase {
  const char* name;
  const char* leansOn;
  const char* fen;
  int depth;
  const char* best;
  int score;
  uint64_t nodes;  // entries of Search and QuiescenceSearch
};

const PinnedCase kPinned[] = {
    {"QuietMiddlegame", "move ordering, late-move reductions and the null move in quiet positions",
     "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 7, "c3d5", 31, 207506},
    // A queen against two pawns: nearly every null move is tried and refuted.
    {"NullMoveTriedAndRefused", "the null move's conditions, its reduction and its refutations",
     "6k1/6p1/7p/8/8/6P1/5PK1/q7 b - - 0 1", 6, "a1d1", 1119, 126936},
    // Two queens down, White holds with a perpetual check.
    {"ChecksToExtend", "the check extension, the evasions and the repetition draw",
     "7k/6p1/6Q1/8/8/8/qq6/6K1 w - - 0 1", 8, "g6h5", 0, 10040},
    // Rf7 wins (Win at Chess 8).
    {"Tactic", "captures, exchange evaluation and the quiescence search",
     "r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1", 7, "e7f7", 1062, 20926},
};

// Test listings show the case by its name.
void PrintTo(const PinnedCase& c, std::ostream* out) { *out << c.name; }

class PinnedSearch : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(PinnedSearch, NodesBestMoveAndScore) {
  const PinnedCase& c = GetParam();
  ResetSearchState();
  Line line;
  ASSERT_TRUE(SetUpLine(line, c.fen));
  PrincipalVariation pv{};
  uint64_t before = VisitsOf(gMainSearchThread);
  int score = SearchAsTheGameDoes(line.Now(), c.depth, kChessBenchUnlimitedMs, kChessBenchUnlimitedMs, pv);
  uint64_t nodes = VisitsOf(gMainSearchThread) - before;
  ASSERT_GE(pv.count, 1);
  EXPECT_EQ(nodes, c.nodes) << c.fen << " to depth " << c.depth << " leans on " << c.leansOn;
  EXPECT_EQ(NameOfMove(pv.moves[0]), c.best) << c.fen;
  EXPECT_EQ(score, c.score) << c.fen;
  ResetSearchState();
}

INSTANTIATE_TEST_SUITE_P(Telling, PinnedSearch, ::testing::ValuesIn(kPinned),
                         [](const ::testing::TestParamInfo<PinnedCase>& info) { return info.param.name; });

}  // namespace
