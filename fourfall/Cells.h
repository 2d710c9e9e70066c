// Cells, cell sets and the fixed tables of the board: the 69 winning lines
// and the cells of each column.
//
// A cell is row * 8 + column (row 0 at the bottom, column 0 at the left), so
// column 7 and rows 6-7 never hold a disc; they keep shifted lines apart.
#pragma once

#include <cstdint>

using CellSet = uint64_t;

constexpr int kColumns = 7;
constexpr int kRows = 6;
constexpr int kLineCount = 69;

// A move byte is the landing cell 0-46, 56 + column for a full column, or '?' for none.
constexpr uint8_t kFullColumnMarker = 56;
constexpr uint8_t kNoMove = '?';

constexpr CellSet kBoardCells = 0x00007F7F7F7F7F7FULL;

inline constexpr CellSet CellBit(int cell) { return CellSet{1} << cell; }
inline constexpr int CellColumn(int cell) { return cell & 7; }
inline constexpr int CellRow(int cell) { return cell >> 3; }

extern CellSet gFourBits[kLineCount];
// Column c: its six board cells plus the marker cell 56 + c, which is never occupied.
extern CellSet gColumnBits[kColumns];

// The lines grouped by direction for counting them all at once: a line of
// direction k is the cells s, s + step, s + 2 step, s + 3 step, and its lowest
// cell s is a member of gLineStarts[k]. Built from gFourBits.
constexpr int kLineDirections = 4;
constexpr int kLineStep[kLineDirections] = {8, 1, 9, 7};  // vertical, horizontal, rising, falling
extern CellSet gLineStarts[kLineDirections];

void InitFourBits();
void InitColumnBits();
void InitReadOnlyGlobals();
