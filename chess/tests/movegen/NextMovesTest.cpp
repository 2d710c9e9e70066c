// The staged supply: what each call hands out, in which order, with which stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MakeMove.h"
#include "MoveGen.h"
#include "MovegenTestSupport.h"
#include "NextMoves.h"

namespace {

// The killers the supply reads, as one search owns them.
KillerMoves sKillers;

// What one non-empty call of NextMoves handed out, kept as text, with the stage it left behind.
struct Batch {
  std::string moves;
  std::string orders;
  int stageAfter;
};

// Calls NextMoves until it returns 0 and keeps every batch. The number of calls is capped, so a
// supply that never ends fails the test instead of hanging it.
std::vector<Batch> Drain(const GameBoard& board, Move hashMove, int ply) {
  // The second value starts at 1 when there is no hash move to hand out first, otherwise at 0. The
  // fifth tells the supply that the side to move is in check, which selects the evasions.
  NextMovesState state = {hashMove, static_cast<uint8_t>(hashMove.from == NoSquare ? 1 : 0), 0, 0,
                          static_cast<uint8_t>(KingInCheck(board)), 0, 0};
  Move buffer[kMaxMoves];
  std::vector<Batch> batches;
  for (int calls = 0; calls < 2 * kMaxMoves; ++calls) {
    const int n = NextMoves(board, state, &sKillers, ply, buffer);
    if (n == 0) {
      EXPECT_EQ(state.stage, 3);
      // Asking again after the end must give 0 again and not restart the supply.
      EXPECT_EQ(NextMoves(board, state, &sKillers, ply, buffer), 0) << "stays exhausted";
      return batches;
    }
    // The buffer is reused by the next call, so the batch is turned into strings at once.
    batches.push_back({MoveNames(buffer, n), OrderBytes(buffer, n), state.stage});
  }
  ADD_FAILURE() << "the supply never ends";
  return batches;
}

// Quiet moves of a position as the generator gives them, names joined.
std::string QuietNames(const GameBoard& board) {
  Move list[kMaxMoves];
  // The generator fills list while the arguments are evaluated, so MoveNames reads finished moves.
  return MoveNames(list, NonCaptureMoves(board, list));
}

// Removes one name and one neighbouring space; an absent name leaves the text as it is. Blanks
// around both strings make only whole names match, so b7b8 is not found inside b7b8q. The added
// leading blank also makes the position found equal to the name's index in the unpadded text.
std::string Without(std::string names, const std::string& name) {
  const size_t at = (" " + names + " ").find(" " + name + " ");
  if (at == std::string::npos) return names;
  names.erase(at, name.size() + (at + name.size() < names.size() ? 1 : 0));
  if (!names.empty() && names.back() == ' ') names.pop_back();
  return names;
}

class NextMovesTest : public ::testing::Test {
 protected:
  // The killers are shared by the whole file, so moves stored by one test would otherwise reorder
  // the quiet batch of the next.
  void SetUp() override { ClearKillerMoves(sKillers); }
};

// Its captures that pass the exchange test, one batch each in this order: BxB, then the two pawn captures.
const char* const kKiwipeteGoodCaptures[] = {"e2a6", "g2h3", "d5e6"};

TEST_F(NextMovesTest, QuietHashMoveFirstThenCapturesThenTheRest) {
  GameBoard board = BoardFromFEN(kKiwipete);
  std::vector<Batch> b = Drain(board, MoveFromName("a2a3"), 5);
  // BxB and the pawn captures pass; QxN, the knight's captures of defended
  // pawns and QxP (the h8 rook defends h3) lose and wait behind the quiet moves.
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0].moves, "a2a3");
  EXPECT_EQ(b[0].orders, "0");
  EXPECT_EQ(b[0].stageAfter, 1);
  const char* const kGoodOrders[] = {"29", "9", "9"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b[1 + i].moves, kKiwipeteGoodCaptures[i]);
    EXPECT_EQ(b[1 + i].orders, kGoodOrders[i]);
    EXPECT_EQ(b[1 + i].stageAfter, 1);
  }
  EXPECT_EQ(b[4].moves, Without(QuietNames(board), "a2a3") + " f3f6 e5g6 e5d7 e5f7 f3h3");
  EXPECT_EQ(b[4].orders.substr(b[4].orders.size() - 15), " -1 -1 -1 -1 -1");
  EXPECT_EQ(b[4].stageAfter, 3);
}

TEST_F(NextMovesTest, CaptureHashMoveIsNotDeliveredTwice) {
  GameBoard board = BoardFromFEN(kKiwipete);
  std::vector<Batch> b = Drain(board, MoveFromName("f3f6"), 0);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0].moves, "f3f6");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[1 + i].moves, kKiwipeteGoodCaptures[i]);
  EXPECT_EQ(b[4].moves, QuietNames(board) + " e5g6 e5d7 e5f7 f3h3");
}

TEST_F(NextMovesTest, LosingCaptureHeldBackAndWinningOneDeliveredAtOnce) {
  // PxQ and PxP need no exchange test; QxP defended by a pawn is held back with key -1.
  GameBoard board = BoardFromFEN("4k3/8/2p5/3p1q2/4P3/8/8/3QK3 w - - 0 1");
  std::vector<Batch> b = Drain(board, kNoMove, 1);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].moves, "e4f5");
  EXPECT_EQ(b[0].orders, "104");
  EXPECT_EQ(b[0].stageAfter, 1);
  EXPECT_EQ(b[1].moves, "e4d5");
  // The stage is still 1 because d1d5 has yet to be looked at. In the next test nothing follows
  // the last good capture and the stage is 2.
  EXPECT_EQ(b[1].stageAfter, 1);
  EXPECT_EQ(b[2].moves, QuietNames(board) + " d1d5");
  EXPECT_EQ(b[2].stageAfter, 3);
  EXPECT_EQ(b[2].orders.substr(b[2].orders.size() - 3), " -1");
}

TEST_F(NextMovesTest, LastCaptureGoodEndsWithStageTwo) {
  GameBoard board = BoardFromFEN("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  std::vector<Batch> b = Drain(board, kNoMove, 0);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].moves, "e4d5");
  EXPECT_EQ(b[0].stageAfter, 2);
  EXPECT_EQ(b[1].moves, QuietNames(board));
}

// A return of 0 means the end of the supply, so a call that finds only losing captures cannot come
// back empty. It goes straight on to the quiet batch and appends them there.
TEST_F(NextMovesTest, EveryCaptureLosingGivesTheQuietBatchAtOnce) {
  GameBoard board = BoardFromFEN("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
  std::vector<Batch> b = Drain(board, kNoMove, 0);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].moves, QuietNames(board) + " d1d5");
  EXPECT_EQ(b[0].stageAfter, 3);
}

// Each of the three promotion squares b8, a8 and c8 gives a queen at the front and a knight,
// bishop and rook at the very end, nine under-promotions in all, behind even the quiet moves.
TEST_F(NextMovesTest, QueenPromotionsFirstUnderPromotionsLast) {
  GameBoard board = BoardFromFEN("n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1");
  std::vector<Batch> b = Drain(board, kNoMove, 0);
  const char* const kFirst[] = {"b7b8q", "b7a8q", "b7c8q", "f1h2", "h1f2", "e2f2"};
  ASSERT_EQ(b.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i].moves, kFirst[i]);
  EXPECT_EQ(b[5].stageAfter, 1);
  EXPECT_EQ(b[6].moves, QuietNames(board) + " b7b8n b7b8b b7b8r b7a8n b7a8b b7a8r b7c8n b7c8b b7c8r");
}

// A new killer takes the first place and moves the old one to second. Repeating e2e4 must change
// nothing, or it would fill both places and push out g1f3. The first killer gets order 126 and the
// second 125.
TEST_F(NextMovesTest, KillersInFrontOfTheQuietBatch) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  UpdateKillerMoves(sKillers, 3, MoveFromName("g1f3"));
  UpdateKillerMoves(sKillers, 3, MoveFromName("e2e4"));
  UpdateKillerMoves(sKillers, 3, MoveFromName("e2e4"));  // same squares as the first killer: no change
  EXPECT_EQ(MoveName(sKillers.first[3]), "e2e4");
  EXPECT_EQ(MoveName(sKillers.second[3]), "g1f3");
  std::vector<Batch> b = Drain(board, kNoMove, 3);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].moves, "e2e4 g1f3 b1a3 b1c3 g1h3 a2a4 b2b4 c2c4 d2d4 f2f4 g2g4 h2h4 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 "
                        "g2g3 h2h3");
  EXPECT_EQ(b[0].orders, "126 125 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");

  // Another ply has its own killers; one that is no quiet move here is ignored.
  UpdateKillerMoves(sKillers, 4, MoveFromName("b1c3"));
  // The king cannot step onto its own pawn on e2, so this first killer is passed over. The second
  // one, b1c3, moves to the front but keeps the 125 of its place.
  UpdateKillerMoves(sKillers, 4, MoveFromName("e1e2"));
  b = Drain(board, kNoMove, 4);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].moves.substr(0, 15), "b1c3 b1a3 g1f3 ");
  EXPECT_EQ(b[0].orders.substr(0, 6), "125 0 ");

  // A killer that matches the hash move is not delivered again.
  b = Drain(board, MoveFromName("e2e4"), 3);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].moves.substr(0, 15), "g1f3 b1a3 b1c3 ");
  EXPECT_EQ(b[1].moves.find("e2e4"), std::string::npos);
}

TEST_F(NextMovesTest, KillersGoInFrontOfHeldBackCapturesToo) {
  // Two held-back captures, then four quiet moves. The first killer is looked
  // for behind a second killer already moved to the front, never in front of it.
  const struct {
    const char* killers[2];  // first, second
    const char* moves;
    const char* orders;
  } cases[] = {
      {{"c2c3", "d2d3"}, "c2c3 d2d3 a2a3 b2b3 d1d5 c1h6", "126 125 0 0 -1 -1"},
      {{"a2a3", "d2d3"}, "a2a3 d2d3 b2b3 c2c3 d1d5 c1h6", "126 125 0 0 -1 -1"},
      {{"b2b3", "e2e4"}, "b2b3 a2a3 c2c3 d2d3 d1d5 c1h6", "126 0 0 0 -1 -1"},
      // Killers naming the same squares (a caller may set them so): the move is the second killer's alone.
      {{"c2c3", "c2c3"}, "c2c3 a2a3 b2b3 d2d3 d1d5 c1h6", "125 0 0 0 -1 -1"},
      // A held-back capture is never taken for a killer.
      {{"d1d5", "c1h6"}, "a2a3 b2b3 c2c3 d2d3 d1d5 c1h6", "0 0 0 0 -1 -1"},
  };
  for (const auto& c : cases) {
    Move buffer[kMaxMoves] = {MoveFromName("d1d5"), MoveFromName("c1h6"), MoveFromName("a2a3"),
                              MoveFromName("b2b3"), MoveFromName("c2c3"), MoveFromName("d2d3")};
    buffer[0].order = -1;
    buffer[1].order = -1;
    sKillers.first[2] = MoveFromName(c.killers[0]);
    sKillers.second[2] = MoveFromName(c.killers[1]);
    EXPECT_EQ(PutKillersFirstAndBadCapturesLast(buffer, 2, 6, &sKillers, 2), 0);
    EXPECT_EQ(MoveNames(buffer, 6), c.moves) << c.killers[0] << " " << c.killers[1];
    EXPECT_EQ(OrderBytes(buffer, 6), c.orders) << c.killers[0] << " " << c.killers[1];
  }
}

// The supply does not test legality: e1d2 is handed out although the king stays on the bishop's
// diagonal. Making the move is what refuses it. With b1d2 as hash move, the evasion batch has to
// omit it.
TEST_F(NextMovesTest, InCheckAllEvasionsInOneBatchAfterTheHashMove) {
  GameBoard board = BoardFromFEN("4k3/8/8/b7/8/8/1PP5/RN1QK3 w - - 0 1");
  std::vector<Batch> b = Drain(board, MoveFromName("b1d2"), 0);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].moves, "b1d2");
  EXPECT_EQ(b[0].stageAfter, 1);
  EXPECT_EQ(b[1].moves, "a1a5 e1f1 e1d2 e1e2 e1f2 d1d2 b1c3 c2c3 b2b4");
  EXPECT_EQ(b[1].stageAfter, 3);
  b = Drain(board, kNoMove, 0);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].moves, "a1a5 e1f1 e1d2 e1e2 e1f2 b1d2 d1d2 b1c3 c2c3 b2b4");
}

struct FitCase {
  const char* fen;
  const char* move;
  bool fits;
  const char* why;
};

// A hash move may come from another position; only a move side[0] could make here is handed out.
TEST(HashMoveFits, TakesTheMovesOfThePositionAndRefusesStrayOnes) {
  const char* const kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
  const char* const kPromotions = "1n2k3/P7/8/8/8/8/6p1/4K2R b K - 0 1";
  const FitCase cases[] = {
      {kKiwipete, "e1g1", true, "castling on the king's side"},
      {kKiwipete, "e1c1", true, "castling on the queen's side"},
      {kKiwipete, "e5f7", true, "a knight's capture"},
      {kKiwipete, "e2a6", true, "a bishop's capture along a free diagonal"},
      {kKiwipete, "a2a3", true, "a pawn's step"},
      {kKiwipete, "a2a4", true, "a pawn's double step"},
      {kEnPassant, "e5d6", true, "en passant"},
      {kPromotions, "g2g1q", true, "a promotion"},
      {kPromotions, "g2h1n", true, "an under-promotion with capture"},
      {kKiwipete, "a5a4", false, "from an empty square"},
      {kKiwipete, "a8b8", false, "with the opponent's man"},
      {kKiwipete, "a1a2", false, "onto an own man"},
      {kKiwipete, "c3c5", false, "a knight's step it cannot make"},
      {kKiwipete, "d2b4", false, "a bishop through a man"},
      {kKiwipete, "h1h4", false, "a rook through a man"},
      {kKiwipete, "e1e3", false, "a king two squares ahead"},
      {"r3k2r/8/8/8/8/8/8/R3K1NR w Qkq - 0 1", "e1g1", false, "castling without the right"},
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", false, "castling over a man"},
      {"4k3/8/8/8/8/P7/8/4K3 w - - 0 1", "a3a5", false, "a double step from the third rank"},
      {"4k3/8/8/8/8/n7/P7/4K3 w - - 0 1", "a2a4", false, "a double step over a man"},
      {kKiwipete, "h2h3", false, "a push onto a man"},
      {kEnPassant, "e5f6", false, "a diagonal step to an empty square that is no en-passant target"},
      {kEnPassant, "e5e4", false, "a pawn stepping back"},
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a3q", false, "a promotion short of the last rank"},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8k", false, "a promotion to a king"},
      {kPromotions, "g2g1", false, "the last rank without a promotion"},
      {kKiwipete, "c3b1q", false, "a knight's move with a promotion byte"},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(HashMoveFits(BoardFromFEN(c.fen), MoveFromName(c.move)), c.fits) << c.move << ": " << c.why;
  }
}

// Every move the generators give fits, in every node of a few plies from
// positions with castling, en passant, promotions and checks: a hash move of
// the node itself is always handed out, so the search is the same as without the test.
int CountUnfitMoves(const GameBoard& board, int depth) {
  Move moves[kMaxMoves];
  // In check the evasion generator alone supplies the moves. Otherwise captures come first and the
  // quiet moves are appended behind them at moves + n.
  int n = KingInCheck(board) ? GetOutOfCheckMoves(board, moves) : CaptureMoves(board, moves);
  if (!KingInCheck(board)) n += NonCaptureMoves(board, moves + n);
  int unfit = 0;
  for (int i = 0; i < n; ++i) {
    Move move = moves[i];
    // Generated moves may carry an order value, while a hash move is handed out with order 0, so
    // the byte is cleared to test the move in that form.
    move.order = 0;
    if (!HashMoveFits(board, move)) {
      ADD_FAILURE() << MoveName(move) << " refused";
      ++unfit;
    }
    GameBoard child;
    // Every generated move is tested, even one that leaves the king in check, but the walk goes on
    // only where MakeChild succeeds. At depth 1 just the node's own moves are tested, so depth 3
    // covers positions up to two plies away.
    if (depth > 1 && MakeChild(board, move, child)) unfit += CountUnfitMoves(child, depth - 1);
  }
  return unfit;
}

TEST(HashMoveFits, EveryGeneratedMoveFits) {
  const char* const kPositions[] = {
      kKiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2"};
  for (const char* fen : kPositions) EXPECT_EQ(CountUnfitMoves(BoardFromFEN(fen), 3), 0) << fen;
}

}  // namespace
