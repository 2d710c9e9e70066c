/*
 * Plays a move on a board in place, keeping bitboards, square array, scores, hash keys and clocks
 * in step. MakeMove handles the move counters, castling and the keys of lost castling rights, and
 * passes each man's movement to MakeMoveSub. The king test comes after the men have moved, so a
 * refused move leaves the board changed and the caller needs a copy to return to. The sides are
 * not swapped here: side[0] is still the mover afterwards.
 */
#include "MakeMove.h"

#include "HashCodes.h"

// Expects the pawn to stand on `square` already, so the side's `pieces` and the occupancy need no
// change.
int FixMakingPawnPromotion(GameBoard& board, int square, int pieceType) {
  BoardSide& me = board.side[0];
  const Bitboard bit = gBitOn[square];
  me.pawns &= ~bit;
  me.byType[pieceType - 1] |= bit;
  // The pawn's own piece-square entries are zero: nothing to take away.
  me.pieceSquareScore = static_cast<int16_t>(me.pieceSquareScore + gPieceSquareValue[me.colour][pieceType][square]);
  board.squares[square] = static_cast<uint8_t>(pieceType);
  // Pawns are not counted in `material`, so the new piece's value is added whole.
  me.material = static_cast<uint16_t>(me.material + gPieceValue[pieceType]);
  return 0;
}

uint8_t MakeMoveSub(GameBoard& board, const Move& move) {
  BoardSide& me = board.side[0];
  BoardSide& you = board.side[1];
  const int c = me.colour;
  // Kept before the field is cleared, since the pawn case still compares `to` with it.
  const int e = board.epSquare;
  const int from = move.from;
  const int to = move.to;
  const int t = board.squares[from];
  int v = board.squares[to];
  // The captured man's square, which differs from `to` only in en passant.
  int u = to;

  // The old target lasts for one move, so its file code leaves the key here. When castling, the
  // rook's move clears it and the king's move finds nothing left to remove.
  if (e != NoSquare) {
    board.hashKey ^= gEnPassantFileHashCode[e & 7];
    board.epSquare = NoSquare;
  }
  board.squares[from] = Empty;
  board.squares[to] = static_cast<uint8_t>(t);
  const Bitboard mask = gBitOn[from] | gBitOn[to];
  me.pieces ^= mask;
  me.pieceSquareScore =
      static_cast<int16_t>(me.pieceSquareScore + gPieceSquareValue[c][t][to] - gPieceSquareValue[c][t][from]);

  switch (t) {
    case Pawn:
      board.pawnHashKey ^= gPieceHashCode[c][Pawn][from];
      board.halfMoveClock = 0;
      me.pawns ^= mask;
      if (move.promotion) FixMakingPawnPromotion(board, to, move.promotion);
      if (to == e) {
        // A White pawn capturing onto 43 removes the pawn on 35.
        u = c == White ? to - 8 : to + 8;
        board.squares[u] = Empty;
        v = Pawn;
      } else if (from - to == 16 || to - from == 16) {
        // A double step leaves a target only where an enemy pawn could use it.
        const int m = (from + to) >> 1;
        // The squares a pawn of the mover's colour attacks from `m` are those from which an enemy
        // pawn attacks `m`. For a step from 12 to 28, `m` is 20.
        if (you.pawns & gPawnAttacks[c][m]) {
          board.epSquare = static_cast<uint8_t>(m);
          board.hashKey ^= gEnPassantFileHashCode[m & 7];
        }
      }
      break;
    case Rook:
      me.rooks ^= mask;
      // Clearing a right that is already gone changes nothing, so there is no need to know whether
      // this rook is the original one.
      if (c == White) {
        if (from == H1) me.castling &= ~CastleKingSide;
        else if (from == A1) me.castling &= ~CastleQueenSide;
      } else {
        if (from == H8) me.castling &= ~CastleKingSide;
        else if (from == A8) me.castling &= ~CastleQueenSide;
      }
      break;
    case King:
      me.kingSquare = static_cast<uint8_t>(to);
      me.castling &= ~(CastleKingSide | CastleQueenSide);
      break;
    default:  // knight, bishop, queen
      me.byType[t - 1] ^= mask;
      break;
  }
  board.hashKey ^= gPieceHashCode[c][t][from];

  if (v != Empty) {
    const int d = you.colour;
    const Bitboard bit = gBitOn[u];
    board.halfMoveClock = 0;
    you.pieceSquareScore = static_cast<int16_t>(you.pieceSquareScore - gPieceSquareValue[d][v][u]);
    you.byType[v - 1] &= ~bit;
    if (v == Pawn) {
      board.pawnHashKey ^= gPieceHashCode[d][Pawn][u];
    } else {
      you.material = static_cast<uint16_t>(you.material - gPieceValue[v]);
      // A rook captured on its corner takes the right with it, or castling could later be tried
      // without a rook.
      if (v == Rook) {
        if (d == White) {
          if (u == H1) you.castling &= ~CastleKingSide;
          else if (u == A1) you.castling &= ~CastleQueenSide;
        } else {
          if (u == H8) you.castling &= ~CastleKingSide;
          else if (u == A8) you.castling &= ~CastleQueenSide;
        }
      }
    }
    you.pieces &= ~bit;
    // The captured bit must go before the XOR below: that XOR then sets `to` again, whereas with
    // the bit still set it would empty the destination.
    board.occupied &= ~bit;
    board.hashKey ^= gPieceHashCode[d][v][u];
  }
  board.occupied ^= mask;

  // Tested with the occupancy updated and kingSquare already moved, so pins, king moves and lines
  // opened by en passant all get the same check.
  if (IsSquareAttackedByOpponent(board, me.kingSquare)) return 0;

  // Only a kept record needs the destination's codes.
  int p = t;
  if (t == Pawn) {
    if (move.promotion) p = move.promotion;
    else board.pawnHashKey ^= gPieceHashCode[c][Pawn][to];
  }
  // A promoted pawn enters the key as its new piece and stays out of the pawn key.
  board.hashKey ^= gPieceHashCode[c][p][to];
  return 1;
}

uint8_t MakeMove(GameBoard& board, const Move& move) {
  BoardSide& me = board.side[0];
  if (me.colour == Black) ++board.fullMoveNumber;
  // Counted up first, so that MakeMoveSub's reset to 0 on a pawn move or capture stands.
  ++board.halfMoveClock;
  const uint8_t myCastling = me.castling;
  const uint8_t yourCastling = board.side[1].castling;
  const int from = move.from;
  const int to = move.to;

  uint8_t result;
  // A king step of two squares means castling. From 4 to 6 the square crossed is 5 and the rook
  // goes from 7 to 5; from 4 to 2 it is 3 and the rook goes from 0 to 3.
  if (from == me.kingSquare && (from - to == 2 || to - from == 2)) {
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
  // The mask keeps HasCastled out of the key. A rook going from h1 to h8 to capture a rook can
  // cost both sides their king-side right, and then both codes enter.
  const uint8_t yourLost = (yourCastling ^ board.side[1].castling) & (CastleKingSide | CastleQueenSide);
  if (myLost | yourLost) {
    if (myLost & CastleKingSide) board.hashKey ^= gCastleKSideHashCode[me.colour];
    if (myLost & CastleQueenSide) board.hashKey ^= gCastleQSideHashCode[me.colour];
    if (yourLost & CastleKingSide) board.hashKey ^= gCastleKSideHashCode[board.side[1].colour];
    if (yourLost & CastleQueenSide) board.hashKey ^= gCastleQSideHashCode[board.side[1].colour];
  }
  return result;
}
