/*
 * Builds the fixed masks: the lines and their directions from the flat cell list, then the
 * columns.
 */
#include "Cells.h"

#include <bit>

#include "DataList.h"

CellSet gFourBits[kLineCount];
CellSet gColumnBits[kColumns];
CellSet gLineStarts[kLineDirections];

void InitFourBits() {
  for (CellSet& starts : gLineStarts) starts = 0;
  for (int line = 0; line < kLineCount; ++line) {
    CellSet cells = 0;
    for (int i = 0; i < 4; ++i) cells |= CellBit(gDataList[line * 4 + i]);
    gFourBits[line] = cells;

    int lowest = std::countr_zero(cells);
    // Clearing the lowest bit exposes the second lowest: cells 3, 12, 21 and 30 give 12 - 3 = 9,
    // the rising step.
    int next = std::countr_zero(cells & (cells - 1));
    for (int k = 0; k < kLineDirections; ++k) {
      if (next - lowest == kLineStep[k]) gLineStarts[k] |= CellBit(lowest);
    }
  }
}

void InitColumnBits() {
  for (int column = 0; column < kColumns; ++column) {
    // The marker keeps the mask from running out of free cells: a full column 3 yields 59.
    CellSet cells = CellBit(kFullColumnMarker + column);
    for (int row = 0; row < kRows; ++row) cells |= CellBit(row * 8 + column);
    gColumnBits[column] = cells;
  }
}

void InitReadOnlyGlobals() {
  InitFourBits();
  InitColumnBits();
}
