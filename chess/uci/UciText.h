// Text pieces of the protocol: splitting a command line into words, moves
// in long algebraic notation (e2e4, e7e8q, castling as the king's step e1g1)
// and scores as the interface writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"

// The words of a line; spaces, tabs and a trailing carriage return separate them.
std::vector<std::string_view> SplitWords(std::string_view line);

// "e2e4", "e7e8q"; "0000" for a move whose from is NoSquare.
std::string MoveToLAN(Move move);

// Whether `word` is shaped like a move: four characters file-rank-file-rank
// and an optional fifth, a lower-case n, b, r or q. Writes the move (order 0).
bool ParseLANShape(std::string_view word, Move& move);

// "cp 35", "mate 2", "mate -3": a score above 9936 is a mate for the side
// to move in (10000 - s + 1) / 2 moves, below -9936 a mate against it in
// (10000 + s) / 2 moves.
std::string ScoreText(int score);

// A decimal integer with an optional sign, nothing else; false on overflow of int64.
bool ParseInteger(std::string_view word, int64_t& value);

// Case-insensitive equality of two ASCII words.
bool SameWordIgnoringCase(std::string_view a, std::string_view b);
