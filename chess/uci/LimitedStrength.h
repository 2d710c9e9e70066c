// Limited strength (UCI_LimitStrength on, UCI_Elo the strength): a weaker
// player made of the same search, not a strong one that throws pieces away.
//
// Less search is the main lever: a budget of visits per move that grows with
// the Elo, so that an Elo plays alike on every machine (the clock can only
// shorten it). The mistakes come from a choice among the best few root lines
// of that search: with a chance that shrinks as the Elo grows, the move is a
// tempted one, searched with kLimitedLines lines instead of one, and a line
// other than the best is played, one whose search score and whose quiescence
// score (the move, then the captures that answer it) both stay within a
// tolerance of the best's, a tolerance that shrinks as well. A piece left
// hanging for nothing never passes the quiescence check. Mates are never
// passed up. The dice are thrown before the search, so that an untempted
// move spends its whole budget on its one line.
#pragma once

#include <cstdint>

#include "Board.h"
#include "Search.h"

struct SearchThread;

// The range the calibration against a rated opponent covers (README).
constexpr int kMinUciElo = 1350;
constexpr int kMaxUciElo = 2100;
constexpr int kDefaultUciElo = 1600;
// Root lines a limited search keeps to choose among (more when MultiPV asks for more).
constexpr int kLimitedLines = 4;

extern bool gUciLimitStrength;
extern int gUciElo;

struct StrengthLevel {
  uint64_t visits;     // budget of one move's search
  int chancePermille;  // of playing another line than the best, when one passes
  int toleranceCp;     // how far below the best such a line may score
};

// The level of an Elo of the range (clamped to it).
StrengthLevel LevelForElo(int elo);

// The choices become those of `seed` (tests); otherwise they follow the clock.
void SeedLimitedStrength(uint64_t seed);

// Whether this move is a tempted one, at the level's chance.
bool TemptedThisMove(const StrengthLevel& level);

// The line a tempted move plays of `count` root lines of `root`, best first:
// one of the others that pass the checks above, each as likely, or 0 (the
// best) when none does. `thread` lends its records to the quiescence searches.
int ChooseLimitedLine(SearchThread& thread, const GameBoard& root, const RootLine* lines, int count,
                      const StrengthLevel& level);
