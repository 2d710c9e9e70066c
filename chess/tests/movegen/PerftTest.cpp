// Leaf counts against the published perft results.
#include <gtest/gtest.h>

#include "MovegenTestSupport.h"
#include "Perft.h"

namespace {

struct PerftCase {
  const char* fen;
  int depth;
  uint64_t count;
};

// Depths kept small enough for the sanitizer build; the tool runs the deep ones.
#ifdef QUENLARK_SANITIZED
constexpr int kMaxTestedCount = 200000;
#else
constexpr int kMaxTestedCount = 5000000;
#endif

const PerftCase kPerftCases[] = {
    {kStartFEN, 1, 20},
    {kStartFEN, 2, 400},
    {kStartFEN, 3, 8902},
    {kStartFEN, 4, 197281},
    {kStartFEN, 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 1, 46},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

TEST(Perft, CountsMatchPublishedResults) {
  int tested = 0;
  for (const PerftCase& c : kPerftCases) {
    if (c.count > static_cast<uint64_t>(kMaxTestedCount)) continue;
    GameBoard board = BoardFromFEN(c.fen);
    EXPECT_EQ(PerftCount(board, c.depth), c.count) << c.fen << " depth " << c.depth;
    ++tested;
  }
  EXPECT_GE(tested, 10);
}

}  // namespace
