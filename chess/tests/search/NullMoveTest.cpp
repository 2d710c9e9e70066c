// The null move, seen through the table: the position after it (the same men,
// the other side to move, no en-passant square) is searched as an interior
// node whenever the null move is tried, and stores its result there.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Evaluate.h"
#include "Fen.h"
#include "Legal.h"
#include "MoveGen.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"

namespace {

constexpr int kPly = 2;

// The position a null move leaves, read from its own FEN text: whatever the
// keys make of en-passant squares, this is the key the null move must produce.
GameBoard AfterNullMove(const GameBoard& node) {
  std::istringstream fields(FENFromBoard(node));
  std::string placement, side, castling, ep, clock, number;
  fields >> placement >> side >> castling >> ep >> clock >> number;
  std::string fen = placement + (side == "w" ? " b " : " w ") + castling + " - " + clock + " " + number;
  GameBoard board;
  FenError error;
  EXPECT_TRUE(ReadFEN(fen.c_str(), board, error)) << fen << ": " << error.message;
  return board;
}

// The static evaluation with the window so high that it is the material-only base.
int BaseEvaluation(const GameBoard& board) {
  GameBoard scratch = board;
  return Evaluate(scratch, 31999, 32000);
}

class NullMove : public ::testing::Test {
 protected:
  void SetUp() override { ResetSearchState(); }
  void TearDown() override { ResetSearchState(); }

  int SearchNode(const GameBoard& node, int depth, int beta) {
    sTTClock = 1;
    PrincipalVariation pv{};
    return Search(gMainSearchThread, false, node, depth, true, beta - 1, beta, kPly, pv);
  }
};

TEST_F(NullMove, ReplySearchedThreePliesShallowerBelowDepthSixAndFourFromThere) {
  // A queen and a pawn up: the null move is tried at every depth.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/8/8/8/8/8/3QP3/4K3 w - - 0 1"));
  const GameBoard afterNull = AfterNullMove(line.Now());
  const int beta = BaseEvaluation(line.Now());
  struct DepthCase {
    int d;
    int replyDepth;  // 0: the reply goes to the quiescence search and stores nothing
  };
  const DepthCase cases[] = {{2, 0}, {3, 0}, {4, 1}, {5, 2}, {6, 2}, {7, 3}, {8, 4}};
  for (const DepthCase& c : cases) {
    ClearTranspositionTable();
    SearchNode(line.Now(), c.d, beta);
    const std::optional<TTSlot> entry = StoredEntry(afterNull.hashKey);
    if (c.replyDepth == 0) {
      EXPECT_FALSE(entry) << "d " << c.d;
    } else {
      ASSERT_TRUE(entry) << "d " << c.d;
      EXPECT_EQ(entry->depth, c.replyDepth) << "d " << c.d;
    }
  }
}

// A position and whether the null move is tried in it.
struct MaterialCase {
  const char* fen;
  bool tried;
};

TEST_F(NullMove, TriedOnlyWithAPieceBesidesPawnsAndKing) {
  // Four pawns up, but nothing else: a null move could hide a zugzwang.
  const MaterialCase cases[] = {
      {"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/PPPP4/4K1N1 w - - 0 1", true},
      // The opponent's pieces do not count.
      {"4k1n1/8/8/8/8/8/PPPP4/4K3 w - - 0 1", false},
  };
  for (const MaterialCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    ClearTranspositionTable();
    SearchNode(line.Now(), 4, BaseEvaluation(line.Now()) - 100);
    EXPECT_EQ(StoredEntry(AfterNullMove(line.Now()).hashKey).has_value(), c.tried) << c.fen;
  }
}

TEST_F(NullMove, TriedWhenTheEvaluationIsAtMostTwoHundredBelowBeta) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"));
  const GameBoard afterNull = AfterNullMove(line.Now());
  const int e = BaseEvaluation(line.Now());
  for (int beta : {e + 200, e + 201}) {
    GameBoard scratch = line.Now();
    ASSERT_EQ(Evaluate(scratch, beta - 1, beta), e) << "the node's own evaluation at this window";
    ClearTranspositionTable();
    SearchNode(line.Now(), 4, beta);
    EXPECT_EQ(StoredEntry(afterNull.hashKey).has_value(), beta == e + 200)
        << "beta = evaluation + " << beta - e;
  }
}

TEST_F(NullMove, LeavesNoEnPassantSquareBehind) {
  // Black has just played d7-d5 and the e5 pawn may take en passant. After the
  // null move Black is to move with no such square: every reply of Black is
  // remembered as refuted, so the null move's search costs one visit per reply
  // and fails low, and the node cuts off with beta. A square left behind would
  // give Black a move onto it (e7 "takes" on d6) and every reply a wrong key.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k3/3pp3/8/4P3/8/8/8/R3K3 b - - 0 1"));
  ASSERT_TRUE(PlayOnLine(line, "d7d5"));
  ASSERT_EQ(line.Now().epSquare, 43) << "d6";
  const GameBoard afterNull = AfterNullMove(line.Now());
  const int beta = BaseEvaluation(line.Now());
  sTTClock = 1;
  Move replies[kMaxMoves];
  const int count = LegalMoves(afterNull, replies);
  ASSERT_GT(count, 3);
  for (int i = 0; i < count; ++i) {
    GameBoard reply = ChildAfter(afterNull, replies[i]);
    SaveInHashTable(reply.hashKey, kNoMove, beta + 10, 60, kPly + 2, BoundExact);
  }
  uint64_t visits = VisitsOf(gMainSearchThread);
  EXPECT_EQ(SearchNode(line.Now(), 5, beta), beta);
  EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 2u + count)
      << "the node, the null move's position and one visit per reply";
  const std::optional<TTSlot> entry = StoredEntry(afterNull.hashKey);
  ASSERT_TRUE(entry) << "the null move's position is searched under its own key";
  EXPECT_EQ(entry->bound, BoundUpper);
  EXPECT_EQ(entry->depth, 2);
}

}  // namespace
