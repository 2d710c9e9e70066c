// Leaf counts against the published perft results.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Legal.h"
#include "MakeMove.h"
#include "MovegenTestSupport.h"
#include "NextMoves.h"
#include "Perft.h"

namespace {

// Depths kept small enough for the sanitizer build; the tool runs the deep ones.
constexpr uint64_t kMaxTestedCount = LeafBudget(5000000, 1000000);

const PerftCase kPerftCases[] = {
    {kStandardStartFEN, 1, 20},
    {kStandardStartFEN, 2, 400},
    {kStandardStartFEN, 3, 8902},
    {kStandardStartFEN, 4, 197281},
    {kStandardStartFEN, 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 1, 14},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 2, 191},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 1, 44},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 1, 46},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2, 2079},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

TEST(Perft, CountsMatchPublishedResults) {
  std::set<std::string> tested;
  for (const PerftCase& c : kPerftCases) {
    if (CheckPerftCase(c, kMaxTestedCount)) tested.insert(c.fen);
  }
  EXPECT_EQ(tested.size(), 6u) << "every position at one depth at least";
}

// The killers of the staged count, as one search owns them.
KillerMoves sKillers;

// The count again, with moves drawn from NextMoves as the search draws them: a
// hash move taken from the node's own legal moves (none at some nodes), and
// killers left at each ply by earlier siblings' subtrees. A move the stages
// lose or hand out twice changes the count.
uint64_t PerftWithNextMoves(const GameBoard& board, int depth, int ply) {
  Move legal[kMaxMoves];
  const int legalCount = LegalMoves(board, legal);
  NextMovesState state = {kNoMove, 1, 0, 0, static_cast<uint8_t>(KingInCheck(board)), 0, 0};
  const uint64_t pick = board.hashKey >> 40;
  if (legalCount > 0 && pick % 5 != 0) {
    state.hashMove = legal[pick % legalCount];
    state.hashMove.order = 0;
    state.stage = 0;
  }
  Move buffer[kMaxMoves];
  GameBoard child;
  uint64_t count = 0;
  int delivered = 0;
  for (int n; (n = NextMoves(board, state, &sKillers, ply, buffer)) > 0;) {
    for (int i = 0; i < n; ++i) {
      const Move move = buffer[i];
      if (!MakeChild(board, move, child)) continue;
      ++delivered;
      count += depth > 1 ? PerftWithNextMoves(child, depth - 1, ply + 1) : 1;
      // A "cutoff" by a quiet move now and then, under the search's rule for killers.
      if (!state.inCheck && board.squares[move.to] == Empty && !move.promotion && (child.hashKey & 3) == 0) {
        UpdateKillerMoves(sKillers, ply, move);
      }
    }
  }
  EXPECT_EQ(delivered, legalCount);
  return count;
}

TEST(Perft, SameCountsThroughTheStagedSupply) {
  ClearKillerMoves(sKillers);
  constexpr uint64_t kMaxStagedCount = LeafBudget(2500000, 100000);
  std::set<std::string> tested;
  for (const PerftCase& c : kPerftCases) {
    if (c.count > kMaxStagedCount) continue;
    GameBoard board = BoardFromFEN(c.fen);
    EXPECT_EQ(PerftWithNextMoves(board, c.depth, 0), c.count) << c.fen << " depth " << c.depth;
    tested.insert(c.fen);
  }
  EXPECT_EQ(tested.size(), 6u) << "every position at one depth at least";
}

}  // namespace
