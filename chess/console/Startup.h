// Start-up of the chess engine's permanent data, in its fixed order.
#pragma once

// The permanent-table initialisers, in their fixed order. The magic
// multipliers must already be stored.
void InitPermanentData();

// Start-up steps 1 to 3: the data list's 704 leading items (multipliers,
// light-square flags, evaluation blocks), InitPermanentData, the pawn hash
// table and the piece values. The data list's cursor is left at the book's
// line count for ReadBookAtStartup. Used by the game, the tools and the tests.
void InitEngineTables();
