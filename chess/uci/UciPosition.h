// The engine's current position: "position startpos|fen <FEN> [moves <lan>...]"
// and the "d" report of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Board.h"

// The standard start position with no moves behind it.
void ResetUciPosition();
// The position the next "go" searches, with the game's chain behind it.
const GameBoard& UciCurrentPosition();

// The words after "position". On any fault (bad FEN, a move that is not
// legal where it stands) sets `fault` and returns false; the current
// position is then unchanged.
bool SetUciPosition(const std::vector<std::string_view>& words, std::string& fault);

// The legal move of `board` written as `word`, or false.
bool FindLegalMove(const GameBoard& board, std::string_view word, Move& move);

// The three lines of the "d" command: "fen <FEN>", "legal <lan>..." and "check <0|1>".
std::vector<std::string> DescribePosition(const GameBoard& board);
