// Syzygy endgame tables through Debian's Fathom library, in the engine's
// own types. This file and its source are the only ones that see Fathom.
//
// Fathom maps a table on its first probe without a lock, so loading ends
// with probes of every part of every table found, WDL and DTZ, from the
// loading thread: after that any number of search threads may probe WDL at once.
// The DTZ probes (the root's ranking, the "d" report) are not safe to run
// beside anything else: the main thread makes them while no search runs.
#pragma once

#include <string>
#include <vector>

#include "Board.h"
#include "MoveGen.h"

// Win/draw/loss for the side to move, as Fathom counts them.
constexpr int kTableLoss = 0;
constexpr int kTableBlessedLoss = 1;  // lost, but saved by the 50-move rule
constexpr int kTableDraw = 2;
constexpr int kTableCursedWin = 3;    // won, but spoilt by the 50-move rule
constexpr int kTableWin = 4;

struct TablebaseLoad {
  int tables;    // WDL tables that answered their probe
  int maxMen;    // the most men of any of them; 0 when none answered
  std::vector<std::string> notes;           // what the engine tells the GUI about the folders and files
  std::vector<std::string> libraryOutput;   // lines Fathom printed meanwhile, kept off both standard streams
};

// Loads the tables of the folders in `paths` (separated by ':'), replacing
// any loaded before. Fathom's own printing is captured, never left on
// standard output or standard error.
TablebaseLoad LoadTablebases(const std::string& paths);
// Stops every use of the tables (they stay mapped until the next load).
void UnloadTablebases();
// Men of the largest table loaded (0: none).
int TablebaseMaxMen();

// WDL of the position (kTableLoss..kTableWin) or -1 when the tables do not
// know it (too many men, castling rights, a half-move clock above 0, no table).
int ProbeTablebaseWdl(const GameBoard& board);
// The same for any half-move clock: the result the tables give as if the
// clock were 0 (the root's fallback when a distance table cannot answer).
int ProbeTablebaseWdlAnyClock(const GameBoard& board);

// One legal move's result, after it is played, for the side that plays it,
// with the half-move clock of the position counted: a win whose distance to
// zeroing runs past the 50-move rule is a cursed win.
struct TableRootMove {
  Move move;
  int wdl;
  int dtz;  // plies to the next capture or pawn move on the best play, from the position before the move
};
// Every legal move of `board` with its result; false (and count 0) when the
// tables cannot rank them all. Main thread, no search running.
bool ProbeTablebaseRoot(const GameBoard& board, TableRootMove* moves, int& count);

// The position's own result with the clock counted, and its distance to
// zeroing; false when the tables do not know it. Main thread, no search running.
bool ProbeTablebasePosition(const GameBoard& board, int& wdl, int& dtz);
