// The text interface: the board picture and the human's choice of column.
#pragma once

#include <cstdint>
#include <string_view>

#include "Cells.h"

// GetHumanMove's answer when standard input has ended while a column was asked for.
constexpr int kHumanEndOfInput = -1;

// Rows from the top down, "X " for first, "O " for second, ". " for an empty cell;
// with numbers, an empty line and the column numbers follow.
void PrintBoard(CellSet first, CellSet second, bool withNumbers);

// The column number the user sees, 1 to 7.
inline int UIColumnFromMove(uint8_t cell) { return (cell & 7) + 1; }

// Leading blanks, an optional minus sign and digits; no number gives 0. A value
// beyond the range of int saturates to its nearest end rather than wrapping.
int ReadNumber(std::string_view text);

// Asks until the human names a column with room and stores its landing cell in move.
// Returns 999 when that drop completes four in a row, else 0. Without a move ('?'):
// 0 for a full board, -999 when theirs has already won, kHumanEndOfInput at the end of input.
int GetHumanMove(CellSet mine, CellSet theirs, uint8_t& move);
