// Positions with their history chains, moves by name, and a clean search state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Board.h"
#include "Clock.h"
#include "Search.h"
#include "TranspositionTable.h"

// A position from FEN, set up the way the game does it, with its history
// chain in a history array of its own (one per test line).
struct Line {
  GameBoard history[kGameHistorySize];
  int current = 0;
  const GameBoard& Now() const { return history[current]; }
};

// Fails the test (and returns false) when the FEN does not read.
bool SetUpLine(Line& line, const char* fen);
// Plays moves given by from/to square names ("g1f3 g8f6 e7e8q") on the line.
bool PlayOnLine(Line& line, const std::string& moves);

// "e2e4", with an optional promotion letter.
Move MoveByName(const char* name);
Move MoveByName(const std::string& name);
std::string NameOfMove(Move move);

// Table cleared, killers cleared, no abort, no deadline, start time now, the
// system clocks, no hooks.
void ResetSearchState();

// The position after `move` (by name), linked to `board`; fails the test when illegal.
GameBoard ChildAfter(const GameBoard& board, const char* move);
GameBoard ChildAfter(const GameBoard& board, Move move);
// The table's entry for `key` as stored (no age refresh, no mate adjustment), or none.
std::optional<TTSlot> StoredEntry(uint64_t key);

// A controlled time for both clocks: it stands still until the test moves it,
// so that limits and deadlines are met exactly where a test puts them.
// Installing it also sets the start time and a far deadline at its instant.
void UseControlledClock();
void AdvanceControlledClockMs(int64_t milliseconds);
MonotonicTime ControlledNow();
