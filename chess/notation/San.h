// The program's own Standard Algebraic Notation, written and read.
//
// Reading works by writing the SAN of every legal move and comparing texts,
// so MoveToString alone defines what a user may type. Its three house rules:
// "e.p." after an en-passant target, "++" for mate, and the full origin square
// when three or more men of a kind attack the target (pins not considered).
#pragma once

#include <string>

#include "Board.h"

// SAN of `move`, a legal move of side[0] in `board` (at most 15 characters).
// A move from an empty square is a fatal stop.
std::string MoveToString(Move move, const GameBoard& board);

// Origin hint for a knight, bishop, rook or queen on `from` going to `to`:
// nothing, the file letter, the rank digit or the whole square; empty for other men.
std::string FromSquareDisambiguation(int from, int to, const GameBoard& board);

// First legal move (in LegalMoves order, all four bytes as delivered) whose SAN,
// trailing "+" and every "=" removed, equals the first 15 characters of `text`:
// ignoring letter case when caseSensitive is false, exactly when true.
// kNoMove when nothing matches or there is no legal move.
Move MoveFromSANString(const char* text, const GameBoard& board, bool caseSensitive);

// The marks a typed move may carry or leave out: trailing "+" and every "=".
std::string WithoutTrailingChecks(std::string text);
std::string WithoutEquals(const std::string& text);
// Equal texts, ignoring the case of ASCII letters unless caseSensitive.
bool SameSANText(const std::string& a, const std::string& b, bool caseSensitive);
// An ASCII letter in upper case; anything else unchanged.
char UpperAscii(char c);

// The numbered list shown below the board: five entries of 13 columns a line,
// "illgl" for a move the position does not allow; nothing at all for count 0.
void ListMoves(const Move* moves, int count, const GameBoard& board);
