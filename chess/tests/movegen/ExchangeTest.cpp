// Both exchange evaluators on small fixtures.
#include <gtest/gtest.h>

#include "Exchange.h"
#include "MovegenTestSupport.h"

namespace {

struct ExchangeCase {
  const char* what;
  const char* fen;
  const char* move;
  int noXraysLoss;  // IsSEELoss_NoXrays(0, ...)
  int gainWithXrays;
};

const ExchangeCase kExchangeCases[] = {
    {"pawn takes knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, 33},
    {"queen takes a pawn nobody defends", "4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, 10},
    {"queen takes a pawn a pawn defends", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1, -95},
    {"rook takes a pawn a knight defends", "4k3/8/5n2/8/4p3/8/8/4RK2 w - - 0 1", "e1e4", -1, -40},
    {"rook takes a knight, pawn recaptures, bishop follows", "4k3/8/2p5/3n4/8/8/6B1/3RK3 w - - 0 1", "d1d5", -1,
     -7},
    {"rook takes a knight only a queen defends", "4k3/8/8/3n1q2/8/8/6B1/3RK3 w - - 0 1", "d1d5", 0, 33},
    {"knight takes a bishop", "4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0, 33},
    // The rook behind the rook: only the evaluator with x-rays sees it recapture.
    {"doubled rooks take a pawn the rook defends", "4r1k1/8/4p3/8/8/8/4R3/4RK2 w - - 0 1", "e2e6", -1, 10},
    {"a single rook takes the same pawn", "4r1k1/8/4p3/8/8/8/4R3/5K2 w - - 0 1", "e2e6", -1, -40},
    // The bishop behind the queen on the diagonal joins after the queen has gone.
    {"queen takes, knight recaptures, bishop behind", "4k3/5n2/8/4p3/8/8/1Q6/B3K3 w - - 0 1", "b2e5", -1, -62},
    {"black pawn takes a defended knight", "4k3/8/3p4/4N3/3P4/8/8/4K3 b - - 0 1", "d6e5", 0, 23},
    {"king takes a defended pawn", "8/8/3k4/8/2p5/3K4/8/8 w - - 0 1", "d3c4", 0, 10},
    {"king takes a pawn a pawn defends", "8/8/8/1p6/2p5/3K4/8/6k1 w - - 0 1", "d3c4", -1, -117},
};

TEST(Exchange, BothEvaluatorsOnFixtures) {
  for (const ExchangeCase& c : kExchangeCases) {
    GameBoard board = BoardFromFEN(c.fen);
    const Move move = MoveFromName(c.move);
    EXPECT_EQ(IsSEELoss_NoXrays(0, move, board), c.noXraysLoss) << c.what;
    EXPECT_EQ(SEEGain_WithXrays(move, board), c.gainWithXrays) << c.what;
  }
}

TEST(Exchange, ThresholdMovesTheVerdict) {
  // Rook takes a knight a pawn defends: down 17 in the cheap units.
  GameBoard board = BoardFromFEN("4k3/8/2p5/3n4/8/8/8/3RK3 w - - 0 1");
  const Move move = MoveFromName("d1d5");
  EXPECT_EQ(IsSEELoss_NoXrays(0, move, board), -1);
  EXPECT_EQ(IsSEELoss_NoXrays(-20, move, board), 0);
  EXPECT_EQ(IsSEELoss_NoXrays(-17, move, board), 0);
  EXPECT_EQ(SEEGain_WithXrays(move, board), -17);
}

}  // namespace
