// Positions and squares written the way the tests read best: FEN text and square names.
#pragma once

#include <string>

#include "Board.h"

// A position from FEN; a bad text fails the calling test.
GameBoard BoardFromFEN(const char* fen);
inline GameBoard BoardFromFEN(const std::string& fen) { return BoardFromFEN(fen.c_str()); }

// "e4" -> 28.
constexpr int Sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// The legal move with these squares and promotion, all four bytes as
// LegalMoves gives it; kNoMove, failing the calling test, when there is none.
Move LegalMove(const GameBoard& board, const char* from, const char* to, int promotion = 0);
