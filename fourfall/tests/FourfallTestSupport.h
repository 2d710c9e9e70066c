// Shared helpers for the fourfall suites: positions from column strings and
// straightforward versions of the engine's rules to compare against.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Cells.h"

// Builds the engine's tables once per process.
void InitFourfallTables();


CellSet Cells(std::initializer_list<int> cells);

// The board as PrintBoard prints it with numbers, from six row strings of 7 characters, top row first.
std::string BoardText(const char* const rows[6]);

// The evaluation and the search written line by line and move by move, without
// bit tricks, table or pruning.
int64_t ReferenceEvaluate(CellSet me, CellSet opp, int ply);
bool ReferenceHasWinningMove(CellSet me, CellSet opp);
int64_t ReferenceSearch(CellSet me, CellSet opp, int depth, int ply);
