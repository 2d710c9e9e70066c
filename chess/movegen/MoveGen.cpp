/*
 * Writes the candidate moves of side[0] from the bitboards into a list the caller supplies,
 * without testing whether the king ends up attacked; MakeMove refuses those moves later. Out of
 * check, CaptureMoves and NonCaptureMoves split the moves between them with no overlap, so their
 * lists can be appended. In check, GetOutOfCheckMoves replaces both. The helpers take the current
 * count and return the new one, so a caller must store the result or the next move overwrites the
 * last.
 */
#include "MoveGen.h"

#include "AttackTables.h"
#include "Castling.h"

namespace {

inline Move ComposeMove(int from, int to, int promotion, int8_t order) {
  return Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(promotion), order};
}

// Queen first (105), then knight, bishop, rook (-105).
inline int AddPromotions(Move* list, int n, int from, int to) {
  list[n++] = ComposeMove(from, to, Queen, kQueenPromotionOrder);
  list[n++] = ComposeMove(from, to, Knight, kUnderPromotionOrder);
  list[n++] = ComposeMove(from, to, Bishop, kUnderPromotionOrder);
  list[n++] = ComposeMove(from, to, Rook, kUnderPromotionOrder);
  return n;
}

inline int AddCaptures(const GameBoard& board, Move* list, int n, int from, Bitboard targets) {
  while (targets) {
    int to = PopLowestSquare(targets);
    list[n++] = ComposeMove(from, to, 0, CaptureOrder(board, from, to));
  }
  return n;
}

inline int AddQuiet(Move* list, int n, int from, Bitboard targets) {
  while (targets) list[n++] = ComposeMove(from, PopLowestSquare(targets), 0, 0);
  return n;
}

// Squares 0-7 and 56-63. One mask serves both colours because a pawn never moves onto its own back
// rank.
constexpr Bitboard kBackRanks = 0xFF000000000000FFULL;

// The men in `movers` each to `to`, unordered; a pawn reaching the back rank as its four promotions.
inline int AddMovesTo(Move* list, int n, const GameBoard& board, Bitboard movers, int to) {
  const bool backRank = (gBitOn[to] & kBackRanks) != 0;
  while (movers) {
    int from = PopLowestSquare(movers);
    if (backRank && board.squares[from] == Pawn) {
      n = AddPromotions(list, n, from, to);
    } else {
      list[n++] = ComposeMove(from, to, 0, 0);
    }
  }
  return n;
}

// Stable: a move passes an earlier one only when that one's key is strictly smaller.
void SortByOrderDescending(Move* list, int count) {
  // Insertion sort. The strict comparison keeps equal keys in generation order: keys 5, 9, 5
  // become 9, 5, 5 with the first 5 still ahead of the second.
  for (int i = 1; i < count; ++i) {
    Move m = list[i];
    int j = i;
    while (j > 0 && list[j - 1].order < m.order) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = m;
  }
}

}  // namespace

// Promotions by a plain push belong here too, although they capture nothing; NonCaptureMoves masks
// them out. The final sort covers the whole list, so the order of the loops decides only between
// equal keys.
int CaptureMoves(const GameBoard& board, Move* list) {
  const BoardSide& me = board.side[0];
  const BoardSide& you = board.side[1];
  const Bitboard occ = board.occupied;
  const Bitboard enemy = you.pieces;
  const bool white = me.colour == White;
  int n = 0;

  // Pushes onto the last rank, in order of the destination.
  Bitboard pushes = white ? ((me.pawns & gBitsForRank[6]) << 8) & ~occ : ((me.pawns & gBitsForRank[1]) >> 8) & ~occ;
  while (pushes) {
    int to = PopLowestSquare(pushes);
    n = AddPromotions(list, n, white ? to - 8 : to + 8, to);
  }

  // There is no test for NoSquare here, so the line relies on gBitOn having an entry for it with
  // no square set.
  const Bitboard pawnTargets = enemy | gBitOn[board.epSquare];
  for (Bitboard pawns = me.pawns; pawns;) {
    int from = PopLowestSquare(pawns);
    Bitboard targets = gPawnAttacks[me.colour][from] & pawnTargets;
    // A pawn's attacked squares share one rank, so when one target is on the back rank they all
    // are, and each becomes four promotions.
    if (targets & kBackRanks) {
      while (targets) n = AddPromotions(list, n, from, PopLowestSquare(targets));
    } else {
      n = AddCaptures(board, list, n, from, targets);
    }
  }
  for (Bitboard b = me.knights; b;) {
    int from = PopLowestSquare(b);
    n = AddCaptures(board, list, n, from, gKnightAttacks[from] & enemy);
  }
  for (Bitboard b = me.bishops; b;) {
    int from = PopLowestSquare(b);
    n = AddCaptures(board, list, n, from, BishopAttacks(from, occ) & enemy);
  }
  for (Bitboard b = me.rooks; b;) {
    int from = PopLowestSquare(b);
    n = AddCaptures(board, list, n, from, RookAttacks(from, occ) & enemy);
  }
  for (Bitboard b = me.queens; b;) {
    int from = PopLowestSquare(b);
    n = AddCaptures(board, list, n, from, QueenAttacks(from, occ) & enemy);
  }
  n = AddCaptures(board, list, n, me.kingSquare, gKingAttacks[me.kingSquare] & enemy);

  SortByOrderDescending(list, n);
  return n;
}

// King steps first, then castling. The list is filled from its start, so NonCaptureMoves passes
// the address of its next free slot.
int NonCaptureKingMoves(const GameBoard& board, Move* list) {
  const BoardSide& me = board.side[0];
  const Bitboard occ = board.occupied;
  const int king = me.kingSquare;
  int n = AddQuiet(list, 0, king, gKingAttacks[king] & ~occ);
  if (!(me.castling & (CastleKingSide | CastleQueenSide))) return n;
  // The rights imply king and rook on their starting squares; checks are MakeMove's business.
  if (gCastling.anyFile) {
    const int c = me.colour;
    for (int side = kKingSide; side <= kQueenSide; ++side) {
      if ((me.castling & CastlingBit(side)) && !(occ & gCastling.mustBeEmpty[c][side])) {
        // The target is the king's own rook; MakeMove knows this form of castling by finding a man
        // of the mover on `to`.
        list[n++] = ComposeMove(king, gCastling.rookSquare[c][side], 0, 0);
      }
    }
    return n;
  }
  // 0x60 is squares 5 and 6, and 0x0E is squares 1, 2 and 3; the shift by 56 moves them to Black's
  // back rank. Square 1 must be empty for the rook's sake, though the king never crosses it.
  const Bitboard kingSideGap = me.colour == White ? 0x60ULL : 0x60ULL << 56;
  const Bitboard queenSideGap = me.colour == White ? 0x0EULL : 0x0EULL << 56;
  if ((me.castling & CastleKingSide) && !(occ & kingSideGap)) list[n++] = ComposeMove(king, king + 2, 0, 0);
  if ((me.castling & CastleQueenSide) && !(occ & queenSideGap)) list[n++] = ComposeMove(king, king - 2, 0, 0);
  return n;
}

int NonCaptureMoves(const GameBoard& board, Move* list) {
  const BoardSide& me = board.side[0];
  const Bitboard occ = board.occupied;
  const Bitboard empty = ~occ;
  int n = 0;
  for (Bitboard b = me.knights; b;) {
    int from = PopLowestSquare(b);
    n = AddQuiet(list, n, from, gKnightAttacks[from] & empty);
  }
  for (Bitboard b = me.bishops; b;) {
    int from = PopLowestSquare(b);
    n = AddQuiet(list, n, from, BishopAttacks(from, occ) & empty);
  }
  for (Bitboard b = me.rooks; b;) {
    int from = PopLowestSquare(b);
    n = AddQuiet(list, n, from, RookAttacks(from, occ) & empty);
  }
  for (Bitboard b = me.queens; b;) {
    int from = PopLowestSquare(b);
    n = AddQuiet(list, n, from, QueenAttacks(from, occ) & empty);
  }
  n += NonCaptureKingMoves(board, list + n);

  Bitboard singles, doubles;
  int step;
  if (me.colour == White) {
    // Double steps are built from the single steps, so both squares must be empty: a pawn on 12
    // reaches 20, which is on rank index 2, and then 28. The last rank is removed from the singles
    // because CaptureMoves already lists those pushes as promotions.
    singles = (me.pawns << 8) & empty;
    doubles = ((singles & gBitsForRank[2]) << 8) & empty;
    singles &= ~gBitsForRank[7];
    step = 8;
  } else {
    singles = (me.pawns >> 8) & empty;
    doubles = ((singles & gBitsForRank[5]) >> 8) & empty;
    singles &= ~gBitsForRank[0];
    step = -8;
  }
  while (doubles) {
    int to = PopLowestSquare(doubles);
    // Steps back to the origin: Black's step is -8, so a double step to 36 came from 36 + 16 = 52.
    list[n++] = ComposeMove(to - 2 * step, to, 0, 0);
  }
  while (singles) {
    int to = PopLowestSquare(singles);
    list[n++] = ComposeMove(to - step, to, 0, 0);
  }
  return n;
}

// Call this only with side[0] in check: with no checker the single-check branch would run on a
// meaningless square. The moves keep order 0 and are not sorted.
int GetOutOfCheckMoves(const GameBoard& board, Move* list) {
  const BoardSide& me = board.side[0];
  const BoardSide& you = board.side[1];
  const Bitboard occ = board.occupied;
  const int king = me.kingSquare;
  const int enemyColour = you.colour;
  int n = 0;

  const Bitboard checkers = (you.pawns & gPawnAttacks[me.colour][king]) | (you.knights & gKnightAttacks[king]) |
                            ((you.bishops | you.queens) & BishopAttacks(king, occ)) |
                            ((you.rooks | you.queens) & RookAttacks(king, occ));
  const int checker = LowestSquare(checkers);
  // Clearing the lowest bit leaves nothing when there is one checker. Against two, no single
  // capture or block can help, so only king moves are listed.
  const bool single = (checkers & (checkers - 1)) == 0;

  if (single) {
    // Captures of the checker by men other than the king, in square order of the man.
    Bitboard takers = (me.pawns & gPawnAttacks[enemyColour][checker]) | (me.knights & gKnightAttacks[checker]) |
                      ((me.bishops | me.queens) & BishopAttacks(checker, occ)) |
                      ((me.rooks | me.queens) & RookAttacks(checker, occ));
    // The takers come from a reverse lookup: the squares an enemy pawn on the checker's square
    // would attack are those from which our pawns attack it. Pinned men are included.
    n = AddMovesTo(list, n, board, takers, checker);
    // En passant whatever the checker; MakeMove rejects the useless ones.
    if (board.epSquare != NoSquare) {
      for (Bitboard b = me.pawns & gPawnAttacks[enemyColour][board.epSquare]; b;) {
        list[n++] = ComposeMove(PopLowestSquare(b), board.epSquare, 0, 0);
      }
    }
  }

  // Includes captures by the king, even of the checker.
  n = AddQuiet(list, n, king, gKingAttacks[king] & ~me.pieces);
  if (!single) return n;

  const bool white = me.colour == White;
  const int pawnStep = white ? -8 : 8;
  const Bitboard startRanks = gBitsForRank[1] | gBitsForRank[6];
  for (Bitboard blocks = gInterposeSqs[checker][king]; blocks;) {
    int to = PopLowestSquare(blocks);
    Bitboard movers = (me.knights & gKnightAttacks[to]) | ((me.bishops | me.queens) & BishopAttacks(to, occ)) |
                      ((me.rooks | me.queens) & RookAttacks(to, occ));
    // A pawn push cannot end on its side's first two ranks, and the test also keeps both lookups
    // on the board: White's lowest target, 16, looks at 8 and 0, Black's highest, 47, at 55 and
    // 63.
    if (white ? to > 15 : to <= 47) {
      int behind = to + pawnStep;
      if (me.pawns & gBitOn[behind]) {
        movers |= gBitOn[behind];
      } else if (!(occ & gBitOn[behind]) && (me.pawns & startRanks & gBitOn[behind + pawnStep])) {
        // Double step: for White blocking on 28, 20 must be empty and the pawn on 12. The mask
        // holds both start ranks, but two steps behind a target can never be the opponent's.
        movers |= gBitOn[behind + pawnStep];
      }
    }
    n = AddMovesTo(list, n, board, movers, to);
  }
  return n;
}
