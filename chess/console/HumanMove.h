// The human's turn: the legal-move list, the prompt, commands and move entry.
#pragma once

#include "Board.h"

enum class HumanInput { Move, Swap, Quit, EndOfInput };

// Lists the legal moves of `board` and reads lines until one is a legal move
// (returned in `move` with HumanInput::Move) or a command ends the turn:
// S toggles gPlayMode and returns Swap (`move` is kNoMove), Q prints its
// farewell and returns Quit, end of input prints a line break and returns
// EndOfInput. The caller decides what ending means; nothing here exits.
HumanInput GetHumanMove(const GameBoard& board, Move& move);
