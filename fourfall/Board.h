// Board operations on the two players' cell sets. Positions are passed by
// value and moves made on copies, so nothing is ever undone.
#pragma once

#include <bit>
#include <cstdint>

#include "Cells.h"
#include "HashCodes.h"

// Empties both sets and the key, and clears the hash table.
void InitBoard(CellSet& first, CellSet& second, uint64_t& key);

// The cell where a disc dropped into the column lands, or 56 + column when it is full.
inline uint8_t GetMoveForColumn(CellSet occupied, int column) {
  return static_cast<uint8_t>(std::countr_zero(~occupied & gColumnBits[column]));
}

// The landing cells of columns 0 to 6 that have room, in column order; returns the count.
int LegalMoves(CellSet a, CellSet b, uint8_t* list);

// No column has room. Says nothing about four in a row.
inline bool IsDrawn(CellSet a, CellSet b) { return ((a | b) & kBoardCells) == kBoardCells; }

inline void MakeMove(CellSet& set, uint64_t& key, int cell) {
  set |= CellBit(cell);
  key ^= gHashCode[key & 1][cell];
}

// Plays the drops ("1".."7", the first player first) from an empty board into the
// sets and the key. False when a column overflows or a character is not a column.
bool PlayColumns(const char* columns, CellSet& first, CellSet& second, uint64_t& key);

// Some winning line lies wholly inside the set.
inline bool HasConnectedFour(CellSet set) {
  set &= kBoardCells;
  for (int step : kLineStep) {
    CellSet pairs = set & (set >> step);
    if (pairs & (pairs >> (2 * step))) return true;
  }
  return false;
}

// The cell (a one-cell set) is where a disc dropped into its column would land now.
inline bool IsFillableNextMove(CellSet cell, CellSet occupied) {
  int column = CellColumn(std::countr_zero(cell));
  return cell == CellBit(GetMoveForColumn(occupied, column));
}

// The landing cell of every column with room: empty board cells with no empty cell below.
inline CellSet LandingCells(CellSet occupied) {
  CellSet empty = ~occupied & kBoardCells;
  CellSet emptyBelow = empty << 8;
  emptyBelow |= emptyBelow << 8;
  emptyBelow |= emptyBelow << 16;
  emptyBelow |= emptyBelow << 32;
  return empty & ~emptyBelow;
}

// Every cell that would complete a line whose other three cells are all in the set.
inline CellSet CompletingCells(CellSet set) {
  set &= kBoardCells;
  CellSet cells = 0;
  for (int step : kLineStep) {
    CellSet below = (set << step) & (set << (2 * step));
    cells |= below & (set << (3 * step));
    cells |= below & (set >> step);
    CellSet above = (set >> step) & (set >> (2 * step));
    cells |= above & (set << step);
    cells |= above & (set >> (3 * step));
  }
  return cells;
}

// Some line holds three discs of me and no disc of opp, and its fourth cell can be filled now.
inline bool IHaveAWinningMove(CellSet me, CellSet opp) {
  return (CompletingCells(me) & LandingCells(me | opp)) != 0;
}

// Moves entry j to the front; entries 0..j-1 move up by one, the rest stay.
inline void PutMoveFirst(uint8_t* list, int j) {
  uint8_t move = list[j];
  for (int i = j; i > 0; --i) list[i] = list[i - 1];
  list[0] = move;
}
