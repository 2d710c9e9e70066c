#include "Exchange.h"

#include <algorithm>

#include "AttackTables.h"

namespace {

// One side's attackers of a square, grouped cheapest first.
struct AttackerGroups {
  Bitboard group[5];  // pawns, knights, bishops, rooks, queens
  bool king;
};

constexpr int kGroupValue[5] = {10, 33, 33, 50, 105};
constexpr int kKingValue = 127;

AttackerGroups AttackersOf(const BoardSide& side, int pawnColourIndex, int square, Bitboard occ) {
  const Bitboard diagonal = BishopAttacks(square, occ);
  const Bitboard straight = RookAttacks(square, occ);
  AttackerGroups a;
  a.group[0] = side.pawns & gPawnAttacks[pawnColourIndex][square];
  a.group[1] = side.knights & gKnightAttacks[square];
  a.group[2] = side.bishops & diagonal;
  a.group[3] = side.rooks & straight;
  a.group[4] = side.queens & (diagonal | straight);
  a.king = (gKingAttacks[square] & gBitOn[side.kingSquare]) != 0;
  return a;
}

bool IsEmpty(const AttackerGroups& a) {
  return !(a.group[0] | a.group[1] | a.group[2] | a.group[3] | a.group[4]) && !a.king;
}

// Value of the next (cheapest) capturer, which leaves the set; 0 when there is none.
int TakeCheapest(AttackerGroups& a) {
  for (int g = 0; g < 5; ++g) {
    if (a.group[g]) {
      a.group[g] &= a.group[g] - 1;
      return kGroupValue[g];
    }
  }
  if (a.king) {
    a.king = false;
    return kKingValue;
  }
  return 0;
}

}  // namespace

int IsSEELoss_NoXrays(int threshold, Move move, const GameBoard& board) {
  const int to = move.to;
  const int from = move.from;
  const int g = gPieceEstGain[board.squares[to]] - gPieceEstGain[board.squares[from]];
  if (g >= 0) return 0;
  const BoardSide& me = board.side[0];
  const BoardSide& you = board.side[1];
  // A pawn of X attacks `to` when a pawn of X's opponent on `to` would attack it.
  AttackerGroups theirs = AttackersOf(you, me.colour, to, board.occupied);
  if (IsEmpty(theirs)) return 0;
  if (g >= threshold) return 0;
  AttackerGroups mine = AttackersOf(me, you.colour, to, board.occupied);
  for (Bitboard& group : mine.group) group &= ~gBitOn[from];
  if (from == me.kingSquare) mine.king = false;

  int lo = threshold - 1;
  int hi = threshold;
  int v = g;
  for (;;) {
    const int vo = TakeCheapest(theirs);
    lo = std::max(lo, v);
    const int t = IsEmpty(mine) ? v : v + vo;
    if (t <= lo) return -1;
    const int vm = TakeCheapest(mine);
    hi = std::min(hi, t);
    v = IsEmpty(theirs) ? t : t - vm;
    if (v >= hi) return 0;
  }
}

int SEEGain_WithXrays(Move move, const GameBoard& board) {
  const int to = move.to;
  const BoardSide& me = board.side[0];
  const BoardSide& you = board.side[1];
  Bitboard occ = board.occupied;
  const Bitboard straightSliders = me.rooks | me.queens | you.rooks | you.queens;
  const Bitboard diagonalSliders = me.bishops | me.queens | you.bishops | you.queens;

  Bitboard attackers = (me.pawns & gPawnAttacks[you.colour][to]) | (you.pawns & gPawnAttacks[me.colour][to]) |
                       ((me.knights | you.knights) & gKnightAttacks[to]) |
                       ((gBitOn[me.kingSquare] | gBitOn[you.kingSquare]) & gKingAttacks[to]) |
                       (diagonalSliders & BishopAttacks(to, occ)) | (straightSliders & RookAttacks(to, occ));

  // Every capture removes one man of at most 32, so the list cannot run longer.
  int gain[34];
  int d = 1;
  gain[0] = gPieceEstGain[board.squares[to]];
  int square = move.from;
  int type = board.squares[square];
  for (;;) {
    gain[d] = gPieceEstGain[type] - gain[d - 1];
    const Bitboard before = occ;
    attackers &= ~gBitOn[square];
    occ &= ~gBitOn[square];
    // Men behind the capturer on its line join in; knights and kings uncover nothing.
    if (type == Rook || type == Queen) {
      attackers |= RookAttacks(to, occ) & ~RookAttacks(to, before) & straightSliders & occ;
    }
    if (type == Pawn || type == Bishop || type == Queen) {
      attackers |= BishopAttacks(to, occ) & ~BishopAttacks(to, before) & diagonalSliders & occ;
    }
    // The opponent answers after odd captures, the mover after even ones.
    const BoardSide& next = (d & 1) ? you : me;
    const Bitboard own = attackers & next.pieces;
    if (!own) break;
    int found = NoSquare;
    for (int kind = Pawn; kind <= Queen; ++kind) {
      const Bitboard group = own & next.byType[kind - 1];
      if (group) {
        found = LowestSquare(group);
        type = kind;
        break;
      }
    }
    if (found == NoSquare) {
      found = next.kingSquare;
      type = King;
    }
    square = found;
    ++d;
  }
  for (int k = d - 1; k >= 1; --k) gain[k - 1] = -std::max(-gain[k - 1], gain[k]);
  return gain[0];
}
