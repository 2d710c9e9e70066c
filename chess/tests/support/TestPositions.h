// Positions, squares and moves written the way the tests read best: FEN text, square and move names.
#pragma once

#include <string>

#include "Board.h"

// A middle game with both sides' castling rights, pins, en-passant chances
// and captures of every kind: the suites' busiest position.
inline constexpr const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// A position from FEN; a bad text fails the calling test.
GameBoard BoardFromFEN(const char* fen);
inline GameBoard BoardFromFEN(const std::string& fen) { return BoardFromFEN(fen.c_str()); }

// "e4" -> 28.
constexpr int Sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// The legal move with these squares and promotion, all four bytes as
// LegalMoves gives it; kNoMove, failing the calling test, when there is none.
Move LegalMove(const GameBoard& board, const char* from, const char* to, int promotion = 0);
// The same by the move's name: "e1g1", "e7e8q".
Move LegalMove(const GameBoard& board, const char* name);

// A position, a move in it by its name, and what the move gives there as text:
// the way it is written, or the position it leaves (nullptr where it gives
// nothing); `why` names the case in a failure.
struct MoveCase {
  const char* fen;
  const char* move;
  const char* gives;
  const char* why = "";
};
