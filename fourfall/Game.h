// One game of four-in-a-row: the human plays X and moves first, the computer
// answers with O at depth 12.
#pragma once

#include <cstdint>

#include "Cells.h"

constexpr int kComputerDepth = 12;

struct FourfallGame {
  CellSet human;
  CellSet computer;
  uint64_t key;
  uint8_t lastMove;       // a cell, or '?' for none
  int64_t computerScore;  // the computer's last score
};

// Builds the engine's tables and starts from the empty board with a cleared hash table.
void StartFourfallGame(FourfallGame& game);

// The turns from the current position to the end of the game, then the result
// lines. At the end of input the game stops without a result.
void PlayTurns(FourfallGame& game);

// The whole program: title, empty board and the game. Returns the exit status.
int PlayFourfall();
