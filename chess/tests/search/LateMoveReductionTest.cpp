// Late-move reductions, seen through the table: every reply position below
// holds only a king and pawns, so it is never cut short by the null move or
// the static-evaluation exit and always stores its result at the depth it was
// searched to. The node's window sits far above anything the side to move can
// reach, so every move is searched and fails low.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Legal.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"

namespace {

constexpr int kPly = 2;
constexpr int kAlpha = 3000;

struct ReductionCase {
  const char* fen;
  const char* fullDepth;  // searched to d - 1 from depth 4 on: good captures, pawns to the seventh rank
  const char* checks;     // searched to d - 1 and extended: stored at d
  const char* killers;    // the ply's two killers, first and second
};

// White to move, and the same position with the colours exchanged. The knight's
// capture on d5 (d4) loses the knight and comes in the quiet batch; the rook's
// move to the seventh rank is not a pawn move.
const ReductionCase kCases[] = {
    {"5k2/6p1/4p2P/3pp3/5Bp1/4N3/5PP1/R5K1 w - - 0 1", "e3g4 f4e5 h6h7", "h6g7 a1a8", "g1h1 f2f3"},
    {"r5k1/5pp1/4n3/5bP1/3PP3/4P2p/6P1/5K2 b - - 0 1", "e6g5 f5e4 h3h2", "h3g2 a8a1", "g8h8 f7f6"},
};

bool Lists(const char* list, Move move) {
  std::istringstream in(list);
  std::string name;
  while (in >> name) {
    if (SameMove(MoveByName(name), move)) return true;
  }
  return false;
}

void SetKillers(const char* killers) {
  std::istringstream in(killers);
  std::string first, second;
  in >> first >> second;
  gMainSearchThread.killers.first[kPly] = MoveByName(first);
  gMainSearchThread.killers.second[kPly] = MoveByName(second);
}

int ReducedDepth(int d) { return d < 5 ? d - 2 : d - 3; }

class LateMoveReductions : public ::testing::Test {
 protected:
  void SetUp() override { ResetSearchState(); }
  void TearDown() override { ResetSearchState(); }

  // Searches the node (null move off, so only the move loop runs) and returns the score.
  int SearchNode(const GameBoard& node, int depth) {
    sTTClock = 1;
    PrincipalVariation pv{};
    return Search(gMainSearchThread, false, node, depth, false, kAlpha, kAlpha + 1, kPly, pv);
  }

  // The depth each move's reply was searched to, as the table holds it.
  void ExpectReplyDepths(const ReductionCase& c, const GameBoard& node, int d, bool killersSet) {
    Move moves[kMaxMoves];
    int count = LegalMoves(node, moves);
    ASSERT_GT(count, 20);
    for (int i = 0; i < count; ++i) {
      const Move move = moves[i];
      int expected = ReducedDepth(d);
      if (Lists(c.checks, move)) {
        expected = d;
      } else if (d <= 3 || Lists(c.fullDepth, move) || (killersSet && Lists(c.killers, move))) {
        expected = d - 1;
      }
      GameBoard reply = ChildAfter(node, move);
      const std::optional<TTSlot> entry = StoredEntry(reply.hashKey);
      ASSERT_TRUE(entry) << c.fen << " " << NameOfMove(move);
      EXPECT_EQ(entry->depth, expected)
          << c.fen << " d " << d << ": " << NameOfMove(move) << (killersSet ? " (killers set)" : "");
    }
  }
};

TEST_F(LateMoveReductions, QuietMovesFromDepthFourAreSearchedShallower) {
  for (const ReductionCase& c : kCases) {
    for (int d = 3; d <= 6; ++d) {
      Line line;
      ASSERT_TRUE(SetUpLine(line, c.fen));
      ResetSearchState();
      EXPECT_EQ(SearchNode(line.Now(), d), kAlpha) << c.fen << " d " << d;
      ExpectReplyDepths(c, line.Now(), d, false);
    }
  }
}

TEST_F(LateMoveReductions, KillersAreNeverReduced) {
  for (const ReductionCase& c : kCases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    ResetSearchState();
    SetKillers(c.killers);
    SearchNode(line.Now(), 4);
    ExpectReplyDepths(c, line.Now(), 4, true);
  }
}

TEST_F(LateMoveReductions, AReducedMoveThatBeatsAlphaIsSearchedAgainToFullDepth) {
  // The reply to g2g3 is remembered as lost for the defender at exactly the
  // reduced depth: the reduced search believes it, the full-depth one does not.
  for (int d : {4, 5, 6}) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, kCases[0].fen));
    ResetSearchState();
    sTTClock = 1;
    GameBoard reply = ChildAfter(line.Now(), "g2g3");
    SaveInHashTable(reply.hashKey, kNoMove, -(kAlpha + 100), ReducedDepth(d), kPly + 1, BoundExact);
    EXPECT_EQ(SearchNode(line.Now(), d), kAlpha) << "d " << d << ": the full-depth search refutes the move";
    const std::optional<TTSlot> entry = StoredEntry(reply.hashKey);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->depth, d - 1) << "d " << d;
  }
}

TEST_F(LateMoveReductions, NoMoveIsReducedInCheck) {
  // The black pawn on e4 checks the king: every evasion comes in one batch.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "5k2/6p1/8/8/4p3/5K2/1R3PPP/8 w - - 0 1"));
  for (int depth : {3, 5}) {
    ResetSearchState();
    EXPECT_EQ(SearchNode(line.Now(), depth), kAlpha);
    const int d = depth + 1;  // the check extension
    Move moves[kMaxMoves];
    int count = LegalMoves(line.Now(), moves);
    ASSERT_EQ(count, 6);
    for (int i = 0; i < count; ++i) {
      GameBoard reply = ChildAfter(line.Now(), moves[i]);
      const std::optional<TTSlot> entry = StoredEntry(reply.hashKey);
      ASSERT_TRUE(entry) << NameOfMove(moves[i]);
      EXPECT_EQ(entry->depth, d - 1) << "depth " << depth << ": " << NameOfMove(moves[i]);
    }
  }
}

}  // namespace
