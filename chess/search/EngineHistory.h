// What the engine's search learns while it searches, one record per thread:
// which quiet moves cut off (from-to by side), which reply answered the
// opponent's last move, and how moves fared one and two plies after
// another move; with the ply stack that those look back along. The
// console's search keeps killers only and never reads it.
#pragma once

#include <cstdint>

#include "Board.h"
#include "NextMoves.h"

// Every history entry stays within ±kHistoryLimit: an update moves it by its
// bonus less the share of the bonus that the entry already holds.
constexpr int kHistoryLimit = 16384;

// A man with its colour: colour * 8 + piece type (1 pawn to 6 king).
constexpr int kColouredPieces = 16;

using PieceToHistory = int16_t[kColouredPieces][64];

struct EngineStackEntry {
  int staticEval;              // kNoEval when in check or not yet known
  Move move;                   // the move made from this ply (kNoMove for a null move)
  Move excluded;               // the move a singular test leaves out; kNoMove when none
  PieceToHistory* continuation;  // the table of moves that follow this ply's move
};

constexpr int kNoEval = -32001;
// Room for the ply before the root and two more behind the deepest node.
constexpr int kEngineStackPlies = kMaxPly + 8;
constexpr int kEngineStackOffset = 4;  // stack[ply + kEngineStackOffset] belongs to `ply`

struct EngineHistory {
  int16_t quiet[2][64][64];                     // colour, from, to
  Move counter[kColouredPieces][64];            // the reply to a man arriving on a square
  PieceToHistory continuation[kColouredPieces][64];  // earlier man and square, then this man and square
  EngineStackEntry stack[kEngineStackPlies];
};

// Zero histories and an empty stack, before a search starts.
void ClearEngineHistory(EngineHistory& history);

// The gravity update: `bonus` in, the entry kept within ±kHistoryLimit.
inline void UpdateHistoryEntry(int16_t& entry, int bonus) {
  const int magnitude = bonus < 0 ? -bonus : bonus;
  entry = static_cast<int16_t>(entry + bonus - entry * magnitude / kHistoryLimit);
}
