/*
 * Finds a man's notation letter by using its type as a string index.
 */
#include "PieceSymbols.h"

char PieceSymbolASCII(int square, const GameBoard& board) {
  static const char kLetters[] = " PNBRQK";
  int type = board.squares[square];
  return type <= King ? kLetters[type] : ' ';
}
