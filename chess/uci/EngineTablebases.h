// The engine's use of the Syzygy tables (Tablebases.h): the options that
// govern them, the ranking of the root moves, the score the GUI is shown and
// the "d" report's line.
//
// Options:
//   SyzygyPath        string, default <empty>: folders separated by ':'; setting it loads the tables once
//   SyzygyProbeDepth  spin 1-100, default 1: the least depth of a node the search probes at
//   Syzygy50MoveRule  check, default true: cursed wins and blessed losses count as draws
//   SyzygyProbeLimit  spin 0-7, default 7: positions with more men are never probed
#pragma once

#include <cstdint>
#include <string>

#include "Board.h"

extern std::string gUciSyzygyPath;
extern int gUciSyzygyProbeDepth;
extern bool gUciSyzygy50MoveRule;
extern int gUciSyzygyProbeLimit;

constexpr int kMaxSyzygyProbeDepth = 100;
constexpr int kMaxSyzygyProbeLimit = 7;

// Loads the folders of `paths` ("" or "<empty>": no tables) and reports what
// was found in info strings; Fathom's own lines go to standard error. The
// folders already loaded, given again, keep their tables without a word.
void SetSyzygyPath(const std::string& paths);
// Hands the search the tables and the settings above (none when no table is loaded).
void ApplyTablebaseSettings();
// Back to no tables and the defaults.
void ResetTablebaseOptions();
// Whether the search probes tables (a table loaded and a probe limit above 2).
bool TablebasesInUse();

// The most plies a won root's move may leave to the next zeroing move, the
// clock counted, while another leaves that many or fewer (the tables' 100 less
// the ply they may round by).
constexpr int kSpareClockPlies = 99;
// From this half-move clock on a won root keeps only its quickest moves to the next zeroing move.
constexpr int kQuickestFromClock = 20;

// At the root, on the main thread before any search: when the tables know
// every legal move, keeps only the moves that hold the best result (best
// distance to zeroing first, the others in their order; a win keeps only the
// moves whose distance and the clock stay within kSpareClockPlies when any
// does, from kQuickestFromClock on only the quickest of them, leaves out the moves back into a position of the game, and after a
// repetition all but the quickest) and sets `tableScore` to the position's
// true value; returns the new count. When the distance tables cannot answer,
// the WDL tables rank the moves by result alone. Each ranking counts as one
// table hit (each move's probe, for the WDL ranking). Returns
// `count` and leaves `tableScore` false when the tables do not know the
// position. A move missing from moves[] is never added.
int RankRootMovesByTables(const GameBoard& board, Move* moves, int64_t* scores, int count, bool& hasTableScore,
                          int& tableScore);

// The score the GUI sees for a line: a mate the search proved stays,
// anything else becomes the tables' value.
int ReportedScore(int searchScore, bool hasTableScore, int tableScore);

// "tablebase win dtz 13" (loss, blessed loss, draw, cursed win, win; the
// distance to zeroing in plies), "tablebase win (no distance table)" when
// only the WDL table answers, "tablebase none" for a position the tables do
// not hold, or "" when no table is loaded.
std::string TablebaseLine(const GameBoard& board);
