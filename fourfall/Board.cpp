/*
 * Resets a position, lists its legal drops or replays a string of them, asking GetMoveForColumn
 * where each disc lands.
 */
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

bool PlayColumns(const char* columns, CellSet& first, CellSet& second, uint64_t& key) {
  first = second = key = 0;
  for (int i = 0; columns[i] != 0; ++i) {
    int column = columns[i] - '1';
    // On failure the sets and the key keep the drops played before the bad one.
    if (column < 0 || column >= kColumns) return false;
    uint8_t cell = GetMoveForColumn(first | second, column);
    if (cell >= kFullColumnMarker) return false;
    MakeMove(i % 2 == 0 ? first : second, key, cell);
  }
  return true;
}
