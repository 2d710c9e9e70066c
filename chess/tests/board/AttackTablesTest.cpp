/*
 * Checks the attack tables and the magic lookups against answers obtained in other ways: squares
 * written out by hand, slower reference functions run over every subset of every mask, and a plain
 * walk over the board on random occupancies. Squares are numbered rank times 8 plus file, so 28 is
 * e4 and 63 is h8. The tests read the global tables and change nothing in them.
 */
#include <gtest/gtest.h>

#include <random>

#include "AttackTables.h"
#include "SquareSets.h"

namespace {

// Gives the slot number instead of the attack set: the product wraps at 64 bits and the shift
// keeps its top bits. Occupancies with the same number share a slot.
int BishopIndex(int square, Bitboard occupied) {
  return static_cast<int>(((occupied & gBMagic[square].mask) * gBMagic[square].multiplier) >> kBishopMagicShift);
}

int RookIndex(int square, Bitboard occupied) {
  return static_cast<int>(((occupied & gRMagic[square].mask) * gRMagic[square].multiplier) >> kRookMagicShift);
}

// Walks the board square by square, independent of the ray tables.
Bitboard WalkAttacks(int square, Bitboard occupied, const int (*steps)[2]) {
  Bitboard attacks = 0;
  for (int d = 0; d < 4; ++d) {
    int file = FileOf(square) + steps[d][0];
    int rank = RankOf(square) + steps[d][1];
    while (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
      Bitboard bit = Bitboard{1} << (rank * 8 + file);
      // Added before the blocker test, so the first man met counts as attacked and those behind it
      // do not: a rook on a1 with men on a4 and a6 gets a2, a3 and a4.
      attacks |= bit;
      if (occupied & bit) break;
      file += steps[d][0];
      rank += steps[d][1];
    }
  }
  return attacks;
}

// Each step is {file, rank}; WalkAttacks reads exactly four of them.
const int kDiagonalSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
const int kOrthogonalSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

struct SetCase {
  const char* what;
  Bitboard actual;
  Bitboard expected;
};

TEST(AttackTables, GeometryCases) {
  const int a1 = SquareFromName("a1"), d4 = SquareFromName("d4"), e1 = SquareFromName("e1");
  const Bitboard empty = 0;
  // The entry for NoSquare must be an empty set. Of the extra men around rook a1, a6 and e1 stand
  // behind blockers and h8 and b2 off its lines, so its attacks stay the same.
  const SetCase cases[] = {
      {"gBitOn[64]", gBitOn[NoSquare], 0},
      {"gBitOn[e4]", gBitOn[28], Squares("e4")},
      {"rook a1, empty board", RookAttacks(a1, empty), Squares("a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 h1")},
      {"rook a1, men on a4 and c1", RookAttacks(a1, Squares("a4 c1")), Squares("a2 a3 a4 b1 c1")},
      {"rook a1, men on a4 and c1 among others", RookAttacks(a1, Squares("a4 c1 a6 e1 h8 b2")),
       Squares("a2 a3 a4 b1 c1")},
      {"bishop d4, empty board", BishopAttacks(d4, empty),
       Squares("a1 b2 c3 e5 f6 g7 h8 a7 b6 c5 e3 f2 g1")},
      {"bishop d4, man on f6", BishopAttacks(d4, Squares("f6")), Squares("a1 b2 c3 e5 f6 a7 b6 c5 e3 f2 g1")},
      {"queen d4, men on d6 and b2", QueenAttacks(d4, Squares("d6 b2")),
       Squares("b2 c3 e5 f6 g7 h8 a7 b6 c5 e3 f2 g1 d5 d6 d3 d2 d1 a4 b4 c4 e4 f4 g4 h4")},
      {"interpose a1-h8", gInterposeSqs[a1][63], Squares("b2 c3 d4 e5 f6 g7")},
      {"interpose h8-a1", gInterposeSqs[63][a1], Squares("b2 c3 d4 e5 f6 g7")},
      {"interpose a1-b3", gInterposeSqs[a1][SquareFromName("b3")], 0},
      {"interpose e1-e2", gInterposeSqs[e1][SquareFromName("e2")], 0},
      {"interpose e1-e8", gInterposeSqs[e1][SquareFromName("e8")], Squares("e2 e3 e4 e5 e6 e7")},
      {"interpose a1-a1", gInterposeSqs[a1][a1], 0},
      {"interpose h1-a8", gInterposeSqs[7][56], Squares("g2 f3 e4 d5 c6 b7")},
      {"white pawn a2", gPawnAttacks[White][SquareFromName("a2")], Squares("b3")},
      {"white pawn e4", gPawnAttacks[White][28], Squares("d5 f5")},
      {"black pawn h7", gPawnAttacks[Black][SquareFromName("h7")], Squares("g6")},
      {"white pawn h8", gPawnAttacks[White][63], 0},
      {"black pawn a1", gPawnAttacks[Black][a1], 0},
      {"knight a1", gKnightAttacks[a1], Squares("b3 c2")},
      {"knight d4", gKnightAttacks[d4], Squares("b3 b5 c2 c6 e2 e6 f3 f5")},
      {"king h8", gKingAttacks[63], Squares("g8 g7 h7")},
      {"file of e4 without e4", gFileBitsExceptMe[28], Squares("e1 e2 e3 e5 e6 e7 e8")},
      {"ray NE of d4", gRayNE[d4], Squares("e5 f6 g7 h8")},
      {"ray W of a1", gRayW[a1], 0},
      {"rank 3", gBitsForRank[2], Squares("a3 b3 c3 d3 e3 f3 g3 h3")},
      {"knight home squares, Black", gKnightHomeSquares[Black], 0x4200000000000000ULL},
      {"bishop home squares, White", gBishopHomeSquares[White], 0x24},
  };
  for (const SetCase& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << c.what << ": got " << SquareList(c.actual) << ", want "
                                    << SquareList(c.expected);
  }
  EXPECT_EQ(PopCount(gNonEdgeSquares), 36);
  EXPECT_EQ(gQueenHomeSquare[Black], 59);
  EXPECT_EQ(gQueenHomeSquare[White], 3);
}

// A ray's last square is attacked whether or not a man stands there, so the mask can leave it out.
// Filling h8 must then change neither the index of the rook on a8 nor that of the bishop on a1.
TEST(AttackTables, LastRaySquareLiesOutsideTheMasks) {
  const int a1 = 0, a8 = 56, h8 = 63;
  const Bitboard occupancies[] = {0, Squares("a5 c1"), Squares("d4 a4 c8"), Squares("b2 e5")};
  for (Bitboard occ : occupancies) {
    EXPECT_EQ(RookIndex(a8, occ), RookIndex(a8, occ | gBitOn[h8])) << SquareList(occ);
    EXPECT_EQ(BishopIndex(a1, occ), BishopIndex(a1, occ | gBitOn[h8])) << SquareList(occ);
  }
  EXPECT_TRUE(RookAttacks(a8, gBitOn[h8]) & gBitOn[h8]);
  EXPECT_TRUE(BishopAttacks(a1, gBitOn[h8]) & gBitOn[h8]);
  EXPECT_TRUE(RookAttacks(a8, 0) & gBitOn[h8]);
  EXPECT_TRUE(BishopAttacks(a1, 0) & gBitOn[h8]);
}

TEST(AttackTables, DistancesAndMaskSizes) {
  struct Case {
    const char* what;
    int actual;
    int expected;
  };
  const int a1 = 0, b1 = 1, d4 = 27;
  // h1 and a2 are numbered 7 and 8 but lie seven files apart, so their distance is 7. Bishop b1's
  // mask holds the five squares c2 to g6; a2 and h7 end their rays and are left out.
  const Case cases[] = {
      {"distance a1-h8", gChebyshevDistance[a1][63], 7},
      {"distance e4-f6", gChebyshevDistance[28][SquareFromName("f6")], 2},
      {"distance e4-e4", gChebyshevDistance[28][28], 0},
      {"distance h1-a2", gChebyshevDistance[7][8], 7},
      {"rook mask a1", PopCount(gRMagic[a1].mask), 12},
      {"rook mask d4", PopCount(gRMagic[d4].mask), 10},
      {"bishop mask d4", PopCount(gBMagic[d4].mask), 9},
      {"bishop mask a1", PopCount(gBMagic[a1].mask), 6},
      {"bishop mask b1", PopCount(gBMagic[b1].mask), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  EXPECT_EQ(gRMagic[a1].mask, Squares("a2 a3 a4 a5 a6 a7 b1 c1 d1 e1 f1 g1"));
  EXPECT_EQ(gBMagic[d4].mask, Squares("b2 c3 e5 f6 g7 b6 c5 e3 f2"));
  int rookSubsets = 0, bishopSubsets = 0;
  for (int s = 0; s < 64; ++s) {
    // A mask of n squares has 2^n subsets. For the rook, four corners have 12 squares, the other
    // 24 edge squares 11 and the 36 inner ones 10: 4 * 4096 + 24 * 2048 + 36 * 1024 = 102400.
    rookSubsets += 1 << PopCount(gRMagic[s].mask);
    bishopSubsets += 1 << PopCount(gBMagic[s].mask);
    EXPECT_EQ(gRMagic[s].mask, RookMagicMask(s));
    EXPECT_EQ(gBMagic[s].mask, BishopMagicMask(s));
  }
  EXPECT_EQ(rookSubsets, 102400);
  EXPECT_EQ(bishopSubsets, 5248);
}

// Every subset of every mask must land in a slot holding its own attack set.
TEST(AttackTables, MagicSlotsHoldTheAttackSetOfEverySubset) {
  for (int s = 0; s < 64; ++s) {
    Bitboard mask = gBMagic[s].mask;
    Bitboard occ = 0;
    // Misses are counted, so a bad square gives one failure line and not one per subset.
    int wrong = 0;
    do {
      if (BishopAttacks(s, occ) != SlowBishopAttacks(s, occ)) ++wrong;
      // Steps to the next larger subset, the borrow running through the bits outside the mask.
      // With mask 101 occ goes 0, 001, 100, 101 and back to 0, which ends the loop and leaves occ
      // ready for the rook's turn.
      occ = (occ - mask) & mask;
    } while (occ != 0);
    EXPECT_EQ(wrong, 0) << "bishop on square " << s;
    mask = gRMagic[s].mask;
    wrong = 0;
    do {
      if (RookAttacks(s, occ) != SlowRookAttacks(s, occ)) ++wrong;
      occ = (occ - mask) & mask;
    } while (occ != 0);
    EXPECT_EQ(wrong, 0) << "rook on square " << s;
  }
}

// Men outside the masks (the board edge, the square itself) change nothing, and
// the reference walkers agree with a walk that does not use the ray tables.
TEST(AttackTables, LookupsAgreeWithABoardWalkOnRandomOccupancies) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    int s = static_cast<int>(random() % 64);
    // The AND of two draws fills each square one time in four, about 16 men on average; s itself
    // may be among them.
    Bitboard occ = random() & random();
    ASSERT_EQ(BishopAttacks(s, occ), WalkAttacks(s, occ, kDiagonalSteps)) << s << " " << SquareList(occ);
    ASSERT_EQ(RookAttacks(s, occ), WalkAttacks(s, occ, kOrthogonalSteps)) << s << " " << SquareList(occ);
    ASSERT_EQ(SlowBishopAttacks(s, occ), WalkAttacks(s, occ, kDiagonalSteps));
    ASSERT_EQ(SlowRookAttacks(s, occ), WalkAttacks(s, occ, kOrthogonalSteps));
  }
}

TEST(AttackTables, InterposeTableIsSymmetricAndMatchesAlignment) {
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      ASSERT_EQ(gInterposeSqs[a][b], gInterposeSqs[b][a]) << a << " " << b;
      // Walk from a towards b when they share a line; the squares passed are the ones between.
      Bitboard between = 0;
      int df = FileOf(b) - FileOf(a), dr = RankOf(b) - RankOf(a);
      if (a != b && (df == 0 || dr == 0 || df == dr || df == -dr)) {
        int stepFile = (df > 0) - (df < 0), stepRank = (dr > 0) - (dr < 0);
        // On a shared line the step lands on b exactly, which ends the walk: h1 to a8 steps by 7
        // from 14 through 49 and stops at 56. For neighbours s starts on b, so the set stays
        // empty.
        for (int s = a + stepRank * 8 + stepFile; s != b; s += stepRank * 8 + stepFile) between |= gBitOn[s];
      }
      ASSERT_EQ(gInterposeSqs[a][b], between) << a << " " << b;
    }
  }
}

}  // namespace
