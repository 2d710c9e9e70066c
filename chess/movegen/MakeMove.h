// Playing a move into a position record, which also decides its legality.
//
// There is no unmake: callers copy the parent record, play the move into the
// copy and keep it only when MakeMove accepts the move (the make-child pattern).
#pragma once

#include "AttackTables.h"
#include "Board.h"
#include "Castling.h"
#include "HashCodes.h"

// Defined here so that the search and perft can inline them into their loops.

namespace make_move_detail {

// The squares a rook or a bishop on each square would reach on an empty board,
// beside each other: the cheap first test before the magic lookups.
struct Lines {
  Bitboard straight = 0;
  Bitboard diagonal = 0;
};
struct LineTable {
  Lines square[64];
  constexpr LineTable() : square() {
    for (int s = 0; s < 64; ++s) {
      for (int q = 0; q < 64; ++q) {
        if (q == s) continue;
        const int df = (q & 7) - (s & 7), dr = (q >> 3) - (s >> 3);
        if (df == 0 || dr == 0) square[s].straight |= Bitboard{1} << q;
        if (df == dr || df == -dr) square[s].diagonal |= Bitboard{1} << q;
      }
    }
  }
};
inline constexpr LineTable kLines;

}  // namespace make_move_detail

// Whether side[1] attacks `square` on the current occupancy.
inline bool IsSquareAttackedByOpponent(const GameBoard& board, int square) {
  const BoardSide& you = board.side[1];
  if (you.knights & gKnightAttacks[square]) return true;
  if (gBitOn[you.kingSquare] & gKingAttacks[square]) return true;
  if (you.pawns & gPawnAttacks[board.side[0].colour][square]) return true;
  const make_move_detail::Lines& lines = make_move_detail::kLines.square[square];
  const Bitboard straight = (you.rooks | you.queens) & lines.straight;
  if (straight && (straight & RookAttacks(square, board.occupied))) return true;
  const Bitboard diagonal = (you.bishops | you.queens) & lines.diagonal;
  return diagonal && (diagonal & BishopAttacks(square, board.occupied));
}

inline bool KingInCheck(const GameBoard& board) {
  return IsSquareAttackedByOpponent(board, board.side[0].kingSquare);
}

// Turns the side[0] pawn just arrived on `square` into a man of `pieceType`. Returns 0.
inline int FixMakingPawnPromotion(GameBoard& board, int square, int pieceType) {
  BoardSide& me = board.side[0];
  const Bitboard bit = gBitOn[square];
  me.pawns &= ~bit;
  me.byType[pieceType - 1] |= bit;
  // The pawn's own piece-square entries are zero: nothing to take away.
  me.pieceSquareScore = static_cast<int16_t>(me.pieceSquareScore + gPieceSquareValue[me.colour][pieceType][square]);
  board.squares[square] = static_cast<uint8_t>(pieceType);
  me.material = static_cast<uint16_t>(me.material + gPieceValue[pieceType]);
  return 0;
}

// Moves one man with capture, en passant and promotion, then tests the king.
inline uint8_t MakeMoveSub(GameBoard& board, const Move& move) {
  BoardSide& me = board.side[0];
  BoardSide& you = board.side[1];
  const int c = me.colour;
  const int e = board.epSquare;
  const int from = move.from;
  const int to = move.to;
  const int t = board.squares[from];
  int v = board.squares[to];
  int u = to;
  // Only a stray move (a hash move of another position with the same key) can
  // start on an empty square or take a king; refusing it keeps the record in bounds.
  if (t == Empty) return 0;
  const int8_t* const squareValue = gPieceSquareValue[c][t];
  const uint64_t* const code = gPieceHashCode[c][t];
  // The keys and the occupancy change in registers and are written once.
  uint64_t key = board.hashKey;
  uint64_t pawnKey = board.pawnHashKey;
  Bitboard occupied = board.occupied;

  if (e != NoSquare) {
    key ^= EnPassantKeyCode(board);  // out only when it is in: one AND with the mover's pawns
    board.epSquare = NoSquare;
  }
  board.squares[from] = Empty;
  board.squares[to] = static_cast<uint8_t>(t);
  const Bitboard mask = gBitOn[from] | gBitOn[to];
  me.pieces ^= mask;
  me.pieceSquareScore = static_cast<int16_t>(me.pieceSquareScore + squareValue[to] - squareValue[from]);

  switch (t) {
    case Pawn:
      pawnKey ^= code[from];
      board.halfMoveClock = 0;
      me.pawns ^= mask;
      if (move.promotion) FixMakingPawnPromotion(board, to, move.promotion);
      if (to == e) {
        u = c == White ? to - 8 : to + 8;
        board.squares[u] = Empty;
        v = Pawn;
      } else if (from - to == 16 || to - from == 16) {
        // A double step leaves a target only where an enemy pawn could use it.
        const int m = (from + to) >> 1;
        if (you.pawns & gPawnAttacks[c][m]) {
          board.epSquare = static_cast<uint8_t>(m);
          key ^= gEnPassantFileHashCode[m & 7];
        }
      }
      break;
    case Rook:
      me.rooks ^= mask;
      if (from == gCastling.rookSquare[c][kKingSide]) me.castling &= ~CastleKingSide;
      else if (from == gCastling.rookSquare[c][kQueenSide]) me.castling &= ~CastleQueenSide;
      break;
    case King:
      me.kingSquare = static_cast<uint8_t>(to);
      me.castling &= ~(CastleKingSide | CastleQueenSide);
      break;
    default:  // knight, bishop, queen
      me.byType[t - 1] ^= mask;
      break;
  }
  key ^= code[from];

  if (v != Empty) {
    if (v == King) return 0;
    const int d = you.colour;
    const Bitboard bit = gBitOn[u];
    board.halfMoveClock = 0;
    you.pieceSquareScore = static_cast<int16_t>(you.pieceSquareScore - gPieceSquareValue[d][v][u]);
    you.byType[v - 1] &= ~bit;
    if (v == Pawn) {
      pawnKey ^= gPieceHashCode[d][Pawn][u];
    } else {
      you.material = static_cast<uint16_t>(you.material - gPieceValue[v]);
      if (v == Rook) {
        if (u == gCastling.rookSquare[d][kKingSide]) you.castling &= ~CastleKingSide;
        else if (u == gCastling.rookSquare[d][kQueenSide]) you.castling &= ~CastleQueenSide;
      }
    }
    you.pieces &= ~bit;
    occupied &= ~bit;
    key ^= gPieceHashCode[d][v][u];
  }
  board.occupied = occupied ^ mask;

  // On a refusal the keys are left unfinished: the record is dropped.
  if (IsSquareAttackedByOpponent(board, me.kingSquare)) return 0;

  // Only a kept record needs the destination's codes.
  if (t != Pawn) {
    key ^= code[to];
  } else if (move.promotion) {
    key ^= gPieceHashCode[c][move.promotion][to];
  } else {
    key ^= code[to];
    pawnKey ^= code[to];
  }
  board.hashKey = key;
  board.pawnHashKey = pawnKey;
  return 1;
}

// Castling written as the king taking its own rook on `rookFrom`: king and
// rook go to their castled squares, also when one of them stays or they swap.
// Every square the king stands on, passes or reaches must be safe with both
// castling men off the board (a rook leaving b1 may open c1 to a rook on a1).
// Out of line: it is rare, and inlined it would swell every move-making loop.
[[gnu::noinline]] inline uint8_t MakeCastlingAnyFile(GameBoard& board, int rookFrom) {
  BoardSide& me = board.side[0];
  const int c = me.colour;
  const int kingFrom = me.kingSquare;
  const int side = rookFrom > kingFrom ? kKingSide : kQueenSide;
  const int kingTo = CastledKingSquare(c, side);
  const int rookTo = CastledRookSquare(c, side);
  const Bitboard occupied = board.occupied;
  board.occupied = occupied & ~(gBitOn[kingFrom] | gBitOn[rookFrom]);
  for (Bitboard path = gCastling.kingPath[c][side]; path;) {
    if (IsSquareAttackedByOpponent(board, PopLowestSquare(path))) return 0;
  }
  board.occupied |= gBitOn[kingTo] | gBitOn[rookTo];
  uint64_t key = board.hashKey;
  if (board.epSquare != NoSquare) {
    key ^= EnPassantKeyCode(board);
    board.epSquare = NoSquare;
  }
  board.squares[kingFrom] = Empty;
  board.squares[rookFrom] = Empty;
  board.squares[kingTo] = King;
  board.squares[rookTo] = Rook;
  me.pieces = (me.pieces & ~(gBitOn[kingFrom] | gBitOn[rookFrom])) | gBitOn[kingTo] | gBitOn[rookTo];
  me.rooks = (me.rooks & ~gBitOn[rookFrom]) | gBitOn[rookTo];
  me.kingSquare = static_cast<uint8_t>(kingTo);
  const int8_t* const kingValue = gPieceSquareValue[c][King];
  const int8_t* const rookValue = gPieceSquareValue[c][Rook];
  me.pieceSquareScore = static_cast<int16_t>(me.pieceSquareScore + kingValue[kingTo] - kingValue[kingFrom] +
                                             rookValue[rookTo] - rookValue[rookFrom]);
  key ^= gPieceHashCode[c][King][kingFrom] ^ gPieceHashCode[c][King][kingTo] ^ gPieceHashCode[c][Rook][rookFrom] ^
         gPieceHashCode[c][Rook][rookTo];
  board.hashKey = key;
  me.castling = static_cast<uint8_t>((me.castling & ~(CastleKingSide | CastleQueenSide)) | HasCastled);
  board.halfMoveClock = 0;  // as the two-square castling does
  return 1;
}

// Plays `move` for side[0] and returns 1 when side[0]'s king is not attacked
// afterwards, 0 otherwise (castling through or out of check included). The
// sides are not swapped. A refused record is partly updated and must be dropped.
inline uint8_t MakeMove(GameBoard& board, const Move& move) {
  BoardSide& me = board.side[0];
  if (me.colour == Black) ++board.fullMoveNumber;
  ++board.halfMoveClock;
  const uint8_t myCastling = me.castling;
  const uint8_t yourCastling = board.side[1].castling;
  const int from = move.from;
  const int to = move.to;

  uint8_t result;
  if (from == me.kingSquare && (me.pieces & gBitOn[to])) {
    result = MakeCastlingAnyFile(board, to);
  } else if (from == me.kingSquare && (from - to == 2 || to - from == 2)) {
    if (IsSquareAttackedByOpponent(board, (from + to) >> 1)) return 0;
    // The rook moves first; its king test still sees the king on `from`, so castling out of check fails.
    const Move rookMove = to > from ? Move{static_cast<uint8_t>(to + 1), static_cast<uint8_t>(to - 1), 0, 0}
                                    : Move{static_cast<uint8_t>(to - 2), static_cast<uint8_t>(to + 1), 0, 0};
    const uint8_t rookOk = MakeMoveSub(board, rookMove);
    board.halfMoveClock = 0;
    me.castling |= HasCastled;
    result = rookOk ? MakeMoveSub(board, move) : 0;
  } else {
    result = MakeMoveSub(board, move);
  }

  // Each right that went from set to clear, for either side, enters the key.
  const uint8_t myLost = (myCastling ^ me.castling) & (CastleKingSide | CastleQueenSide);
  const uint8_t yourLost = (yourCastling ^ board.side[1].castling) & (CastleKingSide | CastleQueenSide);
  if (myLost | yourLost) {
    board.hashKey ^= CastlingRightCodes(me.colour, myLost) ^ CastlingRightCodes(board.side[1].colour, yourLost);
  }
  return result;
}

// The null move: copies the parent, links it and hands the move to the other
// side without moving a man. The en-passant target goes (its code with it when
// it is in the key), and the half-move clock starts again, so no repetition is
// looked for across the null move.
inline void MakeNullMove(const GameBoard& parent, GameBoard& child) {
  child = parent;
  child.parent = &parent;
  if (child.epSquare != NoSquare) {
    child.hashKey ^= EnPassantKeyCode(child);
    child.epSquare = NoSquare;
  }
  child.halfMoveClock = 0;
  SwapSides(child);
}

// Copies the parent, links it, plays the move and, when legal, hands the move
// to the other side. Returns MakeMove's answer; a refused child is garbage.
inline bool MakeChild(const GameBoard& parent, const Move& move, GameBoard& child) {
  child = parent;
  child.parent = &parent;
  if (!MakeMove(child, move)) return false;
  SwapSides(child);
  return true;
}
