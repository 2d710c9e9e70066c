// FEN reading and writing.
//
// ReadFEN is the one checking reader: any text from outside goes through it
// and comes back as a position or as a fault with its message. The game's
// SetupFromFEN turns the two faults its own text could ever show into fatal stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Board.h"

// The standard start position: the game, the book lines and the tools start from it.
constexpr const char* kStandardStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

enum class FenFault {
  None,
  EndInsidePlacement,   // the game stops: "SetupFromFENSub: bad fen", line 107
  BadSideToMove,        // the game stops: "SetupFromFEN: bad side-to-move: x", line 166
  BadPlacementCharacter,
  RankTooLong,
  BadDigit,
  BadEnPassantField,
  BadHalfMoveClock,
  BadFullMoveNumber,
  BadKingCount,
  PawnOnBackRank,
  TooManyMen,
  TooManyPawns,
  SideNotToMoveInCheck,
};

struct FenError {
  FenFault fault = FenFault::None;
  std::string message;  // one line, no line break
  char sideCharacter = 0;  // the offending character of a BadSideToMove
};

// Fills `board` (parent none), sets the game's castling layout (gCastling)
// and returns true, or returns false with `error` set; `board` is unspecified
// then and the layout unchanged. Castling rights that cannot be (no rook on
// that file or side, the king off its first rank, a second right on one side
// of the king) and letters that are none are dropped; `notes`, when given,
// receives one line for each.
bool ReadFEN(const char* text, GameBoard& board, FenError& error, std::vector<std::string>* notes = nullptr);

// The game's set-up: returns the half-move clock; a fault is a fatal stop.
int16_t SetupFromFEN(const char* text, GameBoard& board);
// The game's reaction to a FEN fault: its message and stop line, exit status 1.
[[noreturn]] void StopOnFenFault(const FenError& error);

// The placement field of `letters`: each square's FEN letter (a1 first), 0 for an empty square.
std::string FENPlacement(const char letters[64]);

// Writes all six fields, the castling rights in the notation they were read in.
std::string FENFromBoard(const GameBoard& board);

// The history chain for a position set up from FEN with half-move clock N:
// history[0..N-1] become placeholders whose keys never match a repetition and
// history[N] is the position, each record's parent the one before it.
// Returns N (the index of the current position), or -1 on a FEN fault
// (or when N + 1 records do not fit in `capacity`).
int SetupHistoryFromFEN(const char* text, GameBoard* history, int capacity, FenError& error);
