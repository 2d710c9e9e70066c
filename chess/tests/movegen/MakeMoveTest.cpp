// Making moves: legality answers, castling, rights, en passant, promotion, clocks, keys.
#include <gtest/gtest.h>

#include "HashCodes.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MovegenTestSupport.h"

namespace {

// One position and move asked of both MakeMove and IsValidLegalMove. Since expected serves both
// answers, a row fits only when the two functions must agree on it.
struct LegalityCase {
  const char* what;
  const char* fen;
  const char* move;
  uint8_t expected;
};

// The castling rows differ in one attacked square at a time. With a rook on f8 the open f-file
// makes f1 attacked, so e1g1 gives 0, yet e1c1 from the same position gives 1 because that king
// crosses d1 and c1 only. A rook on b8 attacks b1, which only the castling rook passes, so that
// row gives 1 as well. In the en passant row e5d6 takes both pawns off the fifth rank at once,
// which opens the line from h5 to the king on a5, although neither pawn alone was pinned.
const LegalityCase kLegalityCases[] = {
    {"pinned bishop", "4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", 0},
    {"bishop along the pin", "4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2f1", 0},
    {"king-side castling", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 1},
    {"queen-side castling", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", 1},
    {"through f1 (rook on f8)", "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 0},
    {"through f1 (rook on f2)", "4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1g1", 0},
    {"onto an attacked g1", "4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 0},
    {"out of check, king side", "4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 0},
    {"out of check, queen side", "4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", 0},
    {"onto an attacked c1", "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", 0},
    {"through an attacked d1", "3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", 0},
    {"an attacked b1 does not matter", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", 1},
    {"the other wing's attack does not matter", "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", 1},
    {"Black castles through an attacked f8", "r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", "e8g8", 0},
    {"Black castles queen side", "r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", "e8c8", 1},
    {"king steps next to the enemy king", "8/8/8/8/8/3k4/8/3K4 w - - 0 1", "d1d2", 0},
    {"en passant exposes the king on the rank", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", 0},
    {"a stray move from an empty square", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4e5", 0},
};

// MakeMove changes the board it is given, so it works on a copy and IsValidLegalMove is asked
// about the untouched position.
TEST(MakeMove, LegalityAnswers) {
  for (const LegalityCase& c : kLegalityCases) {
    GameBoard board = BoardFromFEN(c.fen);
    GameBoard child = board;
    EXPECT_EQ(MakeMove(child, MoveFromName(c.move)), c.expected) << c.what;
    EXPECT_EQ(IsValidLegalMove(board, MoveFromName(c.move)), c.expected) << c.what;
  }
}

TEST(MakeMove, CastlingMovesKingAndRook) {
  GameBoard board = BoardFromFEN("4k3/8/8/8/8/8/8/R3K2R w KQ - 5 1");
  GameBoard child = board;
  ASSERT_EQ(MakeMove(child, MoveFromName("e1g1")), 1);
  EXPECT_EQ(child.side[0].colour, White);  // MakeMove never swaps
  EXPECT_EQ(child.side[0].kingSquare, G1);
  EXPECT_EQ(child.squares[G1], King);
  EXPECT_EQ(child.squares[F1], Rook);
  EXPECT_EQ(child.squares[H1], Empty);
  EXPECT_EQ(child.squares[E1], Empty);
  // The whole rook set is compared, so a rook left behind on h1 or a lost a1 rook would show.
  EXPECT_EQ(child.side[0].rooks, gBitOn[A1] | gBitOn[F1]);
  // Equality, not a bit test: HasCastled replaces both right bits, so neither wing's right may
  // remain beside it.
  EXPECT_EQ(child.side[0].castling, HasCastled);
  EXPECT_EQ(child.halfMoveClock, 0);
  // A castling code is in the key while its right is gone, so losing both rights XORs both codes
  // in, although only one rook moved. The key is not complemented, because White is still the side
  // to move after MakeMove.
  const uint64_t expectedKey = board.hashKey ^ gPieceHashCode[White][King][E1] ^ gPieceHashCode[White][King][G1] ^
                               gPieceHashCode[White][Rook][H1] ^ gPieceHashCode[White][Rook][F1] ^
                               gCastleKSideHashCode[White] ^ gCastleQSideHashCode[White];
  EXPECT_EQ(child.hashKey, expectedKey);

  // The first castling altered child, so the queen side starts again from the saved position.
  child = board;
  ASSERT_EQ(MakeMove(child, MoveFromName("e1c1")), 1);
  EXPECT_EQ(child.side[0].kingSquare, C1);
  EXPECT_EQ(child.side[0].rooks, gBitOn[D1] | gBitOn[H1]);
  EXPECT_EQ(child.squares[A1], Empty);
  EXPECT_EQ(child.side[0].castling, HasCastled);
}

// MakeChild, unlike MakeMove, swaps the sides, so White's data is read from side[1] afterwards. A
// plain king step leaves castling at 0, not HasCastled. With Black to move the stored key is the
// complement, which is why the child's key is inverted before it is compared with the XORed codes.
TEST(MakeMove, KingStepLosesBothRightsOnce) {
  GameBoard board = BoardFromFEN("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  GameBoard child;
  ASSERT_TRUE(MakeChild(board, MoveFromName("e1f1"), child));
  EXPECT_EQ(child.side[1].castling, 0);
  EXPECT_EQ(~child.hashKey, board.hashKey ^ gPieceHashCode[White][King][E1] ^ gPieceHashCode[White][King][F1] ^
                                gCastleKSideHashCode[White] ^ gCastleQSideHashCode[White]);
  GameBoard reply, back;
  ASSERT_TRUE(MakeChild(child, MoveFromName("e8d8"), reply));
  // The king is back on e1 but the rights stay lost. XORing their codes a second time would cancel
  // them and make the key claim both rights again. Here reply has White to move and back has Black
  // to move, so only the latter is inverted.
  ASSERT_TRUE(MakeChild(reply, MoveFromName("f1e1"), back));
  // The later king move changes no castling code.
  EXPECT_EQ(~back.hashKey, reply.hashKey ^ gPieceHashCode[White][King][F1] ^ gPieceHashCode[White][King][E1]);
}

// One move ends two rights: the rook leaves h1 and reaches h8, so White and Black each keep only
// the queen side. The key therefore changes by five codes: the white rook off h1 and on h8, the
// black rook off h8, and the two king-side castling codes. Black's material falls by the rook's
// 500.
TEST(MakeMove, RookCaptureOnTheCornerClearsTheRight) {
  GameBoard board = BoardFromFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1");
  GameBoard child = board;
  ASSERT_EQ(MakeMove(child, MoveFromName("h1h8")), 1);
  EXPECT_EQ(child.side[0].castling, CastleQueenSide);
  EXPECT_EQ(child.side[1].castling, CastleQueenSide);
  EXPECT_EQ(child.side[1].material, board.side[1].material - 500);
  EXPECT_EQ(child.side[1].rooks, gBitOn[A8]);
  EXPECT_EQ(child.halfMoveClock, 0);
  EXPECT_EQ(child.hashKey, board.hashKey ^ gPieceHashCode[White][Rook][H1] ^ gPieceHashCode[White][Rook][H8] ^
                               gPieceHashCode[Black][Rook][H8] ^ gCastleKSideHashCode[White] ^
                               gCastleKSideHashCode[Black]);
}

// Black's pawn goes from d7 (51) to d5 (35) and lands beside the white pawn on e5, so the passed
// square d6 (43) becomes the target. Its file code is number 43 & 7 = 3. The move number rises
// from 2 to 3 because Black moved.
TEST(MakeMove, DoubleStepSetsTargetOnlyWhenUsable) {
  GameBoard board = BoardFromFEN("rnbqkbnr/1ppppppp/p7/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2");
  GameBoard child = board;
  ASSERT_EQ(MakeMove(child, MoveFromName("d7d5")), 1);
  EXPECT_EQ(child.epSquare, 43);
  EXPECT_EQ(child.fullMoveNumber, 3);
  EXPECT_EQ(child.halfMoveClock, 0);
  EXPECT_EQ(child.hashKey, board.hashKey ^ gPieceHashCode[Black][Pawn][51] ^ gPieceHashCode[Black][Pawn][35] ^
                               gEnPassantFileHashCode[3]);
  // The pawn key holds pawns only, so the target's file code must not enter it.
  EXPECT_EQ(child.pawnHashKey, board.pawnHashKey ^ gPieceHashCode[Black][Pawn][51] ^ gPieceHashCode[Black][Pawn][35]);

  // After e2e4 no black pawn stands on d4 or f4, so no target is set. The move number stays 1, as
  // it was White who moved.
  GameBoard start = BoardFromFEN(kStandardStartFEN);
  child = start;
  ASSERT_EQ(MakeMove(child, MoveFromName("e2e4")), 1);
  EXPECT_EQ(child.epSquare, NoSquare);
  EXPECT_EQ(child.fullMoveNumber, 1);
}

// The victim does not stand on the destination: White moves to d6 (43) and the pawn to remove is
// on 43 - 8 = 35. It has to leave the square array, both of Black's bitboards, the occupancy and
// both keys, or these would disagree about d5.
TEST(MakeMove, EnPassantRemovesThePawnBehind) {
  GameBoard board = BoardFromFEN("rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
  GameBoard child = board;
  ASSERT_EQ(MakeMove(child, MoveFromName("e5d6")), 1);
  const int d5 = 35, d6 = 43, e5 = 36;
  EXPECT_EQ(child.squares[d5], Empty);
  EXPECT_EQ(child.squares[d6], Pawn);
  EXPECT_EQ(child.side[1].pawns & gBitOn[d5], 0u);
  EXPECT_EQ(child.side[1].pieces & gBitOn[d5], 0u);
  EXPECT_EQ(child.occupied & gBitOn[d5], 0u);
  EXPECT_EQ(child.occupied & gBitOn[e5], 0u);
  EXPECT_EQ(child.epSquare, NoSquare);
  EXPECT_EQ(child.pawnHashKey, board.pawnHashKey ^ gPieceHashCode[White][Pawn][e5] ^
                                   gPieceHashCode[White][Pawn][d6] ^ gPieceHashCode[Black][Pawn][d5]);
  // Clearing the target XORs the d-file code, as for any target.
  EXPECT_EQ(child.hashKey, board.hashKey ^ gPieceHashCode[White][Pawn][e5] ^ gPieceHashCode[White][Pawn][d6] ^
                               gPieceHashCode[Black][Pawn][d5] ^ gEnPassantFileHashCode[3]);
  // Pawns are not counted in material, so taking one leaves the sum unchanged.
  EXPECT_EQ(child.side[1].material, board.side[1].material);
}

// Material rises by the queen's full 1050 with nothing deducted for the pawn, which was never
// counted. The pawn key only loses the pawn on e7 (52), while the main key also gains the queen on
// e8.
TEST(MakeMove, PromotionReplacesThePawn) {
  GameBoard board = BoardFromFEN("8/4P3/8/8/8/8/k7/4K3 w - - 4 1");
  GameBoard child = board;
  ASSERT_EQ(MakeMove(child, MoveFromName("e7e8q")), 1);
  EXPECT_EQ(child.side[0].pawns, 0u);
  EXPECT_EQ(child.side[0].queens, gBitOn[E8]);
  EXPECT_EQ(child.squares[E8], Queen);
  EXPECT_EQ(child.side[0].material, board.side[0].material + 1050);
  EXPECT_EQ(child.pawnHashKey, board.pawnHashKey ^ gPieceHashCode[White][Pawn][52]);
  EXPECT_EQ(child.hashKey, board.hashKey ^ gPieceHashCode[White][Pawn][52] ^ gPieceHashCode[White][Queen][E8]);
  EXPECT_EQ(child.halfMoveClock, 0);

  // A capturing under-promotion: the victim's value leaves, the knight's arrives.
  board = BoardFromFEN("3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  child = board;
  ASSERT_EQ(MakeMove(child, MoveFromName("e7d8n")), 1);
  EXPECT_EQ(child.side[0].knights, gBitOn[D8]);
  // White's king and pawn count nothing, so the new knight's 330 is the whole sum. Black had only
  // the rook to count and drops to 0.
  EXPECT_EQ(child.side[0].material, 330);
  EXPECT_EQ(child.side[1].material, 0);
  EXPECT_EQ(child.side[1].rooks, 0u);
}

// The move number goes up after Black's move only, from 12 to 13, and White's reply leaves it
// there. The half-move clock counts both plies, 7 to 8 to 9, since neither is a capture or a pawn
// move.
TEST(MakeMove, ClocksCountPliesAndBlackMoves) {
  GameBoard board = BoardFromFEN("4k3/8/8/8/8/8/8/4K2N b - - 7 12");
  GameBoard child;
  ASSERT_TRUE(MakeChild(board, MoveFromName("e8d8"), child));
  EXPECT_EQ(child.fullMoveNumber, 13);
  EXPECT_EQ(child.halfMoveClock, 8);
  EXPECT_EQ(child.side[0].colour, White);
  // The child keeps the address of its parent, so the parent board has to outlive it and stay in
  // place.
  EXPECT_EQ(child.parent, &board);
  GameBoard next;
  ASSERT_TRUE(MakeChild(child, MoveFromName("h1g3"), next));
  EXPECT_EQ(next.fullMoveNumber, 13);
  EXPECT_EQ(next.halfMoveClock, 9);
}

// Mate and stalemate both come back as 0, so the count alone does not tell a caller which of them
// it is.
TEST(LegalMoves, CountsAndEnds) {
  struct {
    const char* fen;
    int count;
  } const kCases[] = {
      {kStandardStartFEN, 20},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 0},  // mate
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},                                // stalemate
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
  };
  for (const auto& c : kCases) {
    GameBoard board = BoardFromFEN(c.fen);
    Move list[kMaxMoves];
    EXPECT_EQ(LegalMoves(board, list), c.count) << c.fen;
  }
}

// The list runs as the staged supply does: captures that pass the exchange test, then the quiet
// moves, then the losing captures with order -1. The same sequence is expected of NextMoves in
// NextMovesTest.cpp, so a change of order there shows here too.
TEST(LegalMoves, FollowTheStagedSupplyOrder) {
  GameBoard board = BoardFromFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Move list[kMaxMoves];
  const int n = LegalMoves(board, list);
  ASSERT_EQ(n, 48);
  EXPECT_EQ(MoveNames(list, 3), "e2a6 g2h3 d5e6");
  EXPECT_EQ(OrderBytes(list, 3), "29 9 9");
  EXPECT_EQ(MoveNames(list + 3, 4), "c3b1 c3d1 c3a4 c3b5");  // the quiet batch in generation order
  EXPECT_EQ(MoveNames(list + n - 5, 5), "f3f6 e5g6 e5d7 e5f7 f3h3");
  EXPECT_EQ(OrderBytes(list + n - 5, 5), "-1 -1 -1 -1 -1");
  // In check: the evasions in generation order, the pinned and useless ones gone.
  board = BoardFromFEN("4k3/8/8/b7/8/8/1PP5/RN1QK3 w - - 0 1");
  ASSERT_EQ(LegalMoves(board, list), 9);
  // The evasion generator also offers e1d2, but d2 lies on the bishop's diagonal from a5 to e1, so
  // the king would still be in check and nine moves remain of ten.
  EXPECT_EQ(MoveNames(list, 9), "a1a5 e1f1 e1e2 e1f2 b1d2 d1d2 b1c3 c2c3 b2b4");
}

// The promotion byte is part of the match: a pawn reaching e8 needs one and a king move must not
// carry one. In the mated position f2 lies on the queen's line from h4 to e1, so the king's step
// there is refused.
TEST(IsValidLegalMove, NeedsAGeneratedMoveWithItsPromotion) {
  GameBoard board = BoardFromFEN("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  EXPECT_EQ(IsValidLegalMove(board, MoveFromName("e7e8q")), 1);
  EXPECT_EQ(IsValidLegalMove(board, MoveFromName("e7e8n")), 1);
  EXPECT_EQ(IsValidLegalMove(board, MoveFromName("e7e8")), 0);   // a pawn left on the last rank
  EXPECT_EQ(IsValidLegalMove(board, MoveFromName("e1e3")), 0);   // no such move
  EXPECT_EQ(IsValidLegalMove(board, MoveFromName("e1d2q")), 0);  // a stray promotion byte
  EXPECT_EQ(IsValidLegalMove(board, MoveFromName("e1d2")), 1);
  GameBoard mated = BoardFromFEN("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  EXPECT_EQ(IsValidLegalMove(mated, MoveFromName("e1f2")), 0);
}

}  // namespace
