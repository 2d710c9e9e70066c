// A small sanity table of well-known tactics (Win at Chess), each found at a
// modest depth the way the game searches: table cleared, iterative deepening.
#include <gtest/gtest.h>

#include "RootSearch.h"
#include "San.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"
#include "TranspositionTable.h"

namespace {

// One position with its known solution; bestMove can only be read against the position in fen.
struct TacticCase {
  const char* id;
  const char* fen;
  const char* bestMove;  // SAN
};

// The solution belongs to the side to move, so "Bb5" in WAC.020 is a black move.
const TacticCase kTactics[] = {
    {"WAC.001", "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "Qg6"},
    {"WAC.006", "7k/p7/1R5K/6r1/6p1/6P1/8/8 w - - 0 1", "Rb7"},
    {"WAC.008", "r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1", "Rf7"},
    {"WAC.011", "r1b1kb1r/3q1ppp/pBp1pn2/8/Np3P2/5B2/PPP3PP/R2Q1RK1 w kq - 0 1", "Bxc6"},
    {"WAC.015", "1R6/1brk2p1/4p2p/p1P1Pp2/P7/6P1/1P4P1/2R3K1 w - - 0 1", "Rxb7"},
    {"WAC.020", "r2qkb1r/1ppb1ppp/p7/4p3/P1Q1P3/2P5/5PPP/R1B2KNR b kq - 0 1", "Bb5"},
    {"WAC.024", "6k1/1b1nqpbp/pp4p1/5P2/1PN5/4Q3/P5PP/1B2B1K1 b - - 0 1", "Bd4"},
    {"WAC.045", "7k/2p1b1pp/8/1p2P3/1P3r2/2P3Q1/1P5P/R4qBK b - - 0 1", "Qxa1"},
    {"WAC.068", "6k1/5ppp/1q6/2b5/8/2R1pPP1/1P2Q2P/7K w - - 0 1", "Qxe3"},
};

TEST(Tactics, WinAtChessSamplesAtDepthSix) {
  for (const TacticCase& c : kTactics) {
    // Entries and killers left by the previous position would otherwise influence this one's
    // result.
    ResetSearchState();
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    // SAN such as "Rb7" names no starting square, so the line must be set up first.
    Move expected = MoveFromSANString(c.bestMove, line.Now(), true);
    // NoSquare means the SAN matched no move, which is an error in the table rather than in the
    // search.
    ASSERT_NE(expected.from, NoSquare) << c.id;
    PrincipalVariation pv{};
    // With all three time limits at 1 << 30 ms, depth 6 is what ends the search.
    IterativeDeepening(gMainSearchThread, line.Now(), 6, 1 << 30, 1 << 30, 1 << 30, pv);
    ASSERT_GE(pv.count, 1) << c.id;
    // EXPECT lets the remaining positions run after a miss.
    EXPECT_TRUE(SameMove(pv.moves[0], expected))
        << c.id << ": expected " << c.bestMove << ", played " << MoveToString(pv.moves[0], line.Now());
  }
}

}  // namespace
