// Random codes of the position keys. hashKey: every man, castling rights
// lost since set-up, an en-passant file set by a move, complemented when
// Black is to move. pawnHashKey: the pawns alone.
#pragma once

#include "Board.h"

extern uint64_t gPieceHashCode[2][7][64];
extern uint64_t gEnPassantFileHashCode[8];
extern uint64_t gCastleKSideHashCode[2];
extern uint64_t gCastleQSideHashCode[2];

// Fills the tables from srand(515197), so every run keys positions alike, then
// reseeds the generator from the system's entropy for the later random choices.
void InitHashCodes();
