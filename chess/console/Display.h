// What the console draws besides the game loop's own lines: the greeting,
// the help text and the board with the last move marked.
#pragma once

#include <string>

#include "Board.h"

void ConsoleGreetUser();
// Includes the current gLevel.
void DisplayHelp();
// mode 2 draws from Black's side, any other value from White's; from/to mark
// the last move (the origin shows the moved man faint, the target in red), 64 for none.
void DisplayBoard(const GameBoard& board, int mode, int from, int to);
// The three-character cell: space, symbol, space. An empty square shows a middle
// dot when both `shade` and `dots` are set.
std::string PieceSymbolUTF8(int square, int shade, int dots, const GameBoard& board);
