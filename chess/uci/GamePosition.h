// The engine's current position and the game behind it: "position
// startpos|fen <FEN> [moves <lan>...]" and the "d" report of it.
//
// The game is kept in a ring of position records linked through `parent`, so
// that the search's repetition and fifty-move checks see the game's moves
// however long the game grows. The search walks back from a node no further
// than the node's half-move clock and stops at a clock above 99 before
// walking at all, so no walk ever needs more than the last 100 game
// positions; the ring keeps more than that and cuts the link into the slot
// it is about to reuse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"

constexpr int kHistoryRingSize = 128;
static_assert(kHistoryRingSize > 100, "a repetition walk reaches 100 game positions back");

struct GameHistory {
  GameBoard records[kHistoryRingSize];
  int64_t plies;  // moves played since the set-up position; records[plies % size] is current
};

// `start` becomes the only position (its parent none).
void ResetHistory(GameHistory& history, const GameBoard& start);
const GameBoard& CurrentPosition(const GameHistory& history);
// Plays a move already known to be legal in the current position.
void PlayIntoHistory(GameHistory& history, Move move);

// The standard start position with no moves behind it.
void ResetUciPosition();
// The position the next "go" searches, with the game's chain behind it.
const GameBoard& UciCurrentPosition();

// The words after "position". On any fault (bad FEN, a move that is not
// legal where it stands) sets `fault` and returns false; the current
// position is then unchanged.
bool SetUciPosition(const std::vector<std::string_view>& words, std::string& fault);

// The legal move of `board` written as `word`, or false.
bool FindLegalMove(const GameBoard& board, std::string_view word, Move& move);

// The lines of the "d" command: the board as White sees it (files, then
// ranks 8 to 1 as "8  r n b q k b n r  8", White's men in upper case, '.' for
// an empty square, then files again), "fen <FEN>", "key <the position's key
// in 16 hex digits>", "checkers[ <square>...]", "legal[ <lan>...]" and "check <0|1>".
std::vector<std::string> DescribePosition(const GameBoard& board);
