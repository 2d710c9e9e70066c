// The game: start-up of the front end, the turn loop and the end-of-game rules.
#pragma once

#include "Board.h"

enum class GameEnd {
  None,
  LackOfForce,
  Repetition,
  FiftyMoves,
  Checkmate,
  Stalemate,
};

// The first end-of-game rule that applies to `position` (side[0] to move next,
// its parent links reaching back through the game history).
GameEnd EndOfGameRule(const GameBoard& position);
// The rule's message ("  Checkmate" and so on), or nullptr for GameEnd::None.
const char* EndOfGameMessage(GameEnd end);
// Prints "  Mate in" ... for a score from 9937 to 9998; nothing otherwise.
void AnnounceMate(int score);

enum class GameOutcome { Finished, Quit, EndOfInput };

// Everything start-up does before the turn loop: tables, greeting, transposition
// table, book, the start position with its history, the settings, help and board.
// Returns the index of the current position in gameBoard.
int StartGame();
// The turn loop from gameBoard[cur] until the game ends or the human leaves.
GameOutcome PlayGame(int cur);
