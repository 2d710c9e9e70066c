#include "Board.h"

#include "HashTable.h"

void InitBoard(CellSet& first, CellSet& second, uint64_t& key) {
  first = 0;
  second = 0;
  key = 0;
  ClearHashTable();
}

int LegalMoves(CellSet a, CellSet b, uint8_t* list) {
  CellSet occupied = a | b;
  int count = 0;
  for (int column = 0; column < kColumns; ++column) {
    uint8_t cell = GetMoveForColumn(occupied, column);
    if (cell < kFullColumnMarker) list[count++] = cell;
  }
  return count;
}
