// An independent, deliberately plain model of the chess rules the engine
// follows, used as the oracle of the chess fuzz targets: it walks the board
// square by square instead of using the attack tables, so the engine's
// bitboards, magics and incremental fields are checked against it.
#pragma once

#include <string>

#include "Board.h"
#include "MoveGen.h"

// The engine's tables and pieces values, built once per process; the standard
// generator is then seeded with a fixed value so runs repeat.
void FuzzInitChess();

// Every legal move of side[0] (from, to, promotion; order 0), in no fixed order.
// Castling needs the right, the empty squares between king and rook, and the
// king neither in check nor passing over nor landing on an attacked square.
int ReferenceLegalMoves(const GameBoard& board, Move* list);

// Whether side[1] attacks `square`, found by walking rays over `squares` and the colours.
bool ReferenceAttackedByOpponent(const GameBoard& board, int square);

// Every record invariant: bitboards against squares and occupied, kings,
// material and piece-square sums recomputed, both keys recomputed from the
// position alone (the men, every castling right that is gone, the en-passant
// file when a pawn of the side to move can take there), castling rights only
// where king and rook stand at home. After a move (`madeByMove`) no right of
// `setUp` has come back and an en-passant square is one a pawn can take.
void CheckBoardRecord(const GameBoard& board, const GameBoard& setUp, bool madeByMove, const char* where);

// The two move lists hold the same moves (from, to, promotion), each once.
void CheckSameMoveSets(const Move* a, int countA, const Move* b, int countB, const GameBoard& board,
                       const char* what);

// "e2e4", "e7e8q": for messages.
std::string MoveText(Move move);
// A position and a text for messages.
std::string BoardText(const GameBoard& board);
