/*
 * Runs a game from table setup to the result lines. Each turn takes the human's cell, then the
 * computer's, and puts it on the board with MakeMove, which also keeps the key in step. The game
 * record carries the sets, the key and the last score between turns, and the loop's exits decide
 * which result is printed.
 */
#include "Game.h"

#include "Board.h"
#include "ComputerMove.h"
#include "Console.h"
#include "Interface.h"

void StartFourfallGame(FourfallGame& game) {
  // Must come before any drop: with zero column masks, GetMoveForColumn would give 64 and every
  // column would seem full.
  InitReadOnlyGlobals();
  InitHashCodes();
  InitBoard(game.human, game.computer, game.key);
  game.lastMove = kNoMove;
  game.computerScore = 0;
}

void PlayTurns(FourfallGame& game) {
  bool humanWon = false;
  bool noMove = false;
  for (;;) {
    ConsoleNewline();
    int result = GetHumanMove(game.human, game.computer, game.lastMove);
    if (result == kHumanEndOfInput) return;
    // With 42 cells and the human first, the computer fills the last one, so a drawn game ends
    // here.
    if (game.lastMove == kNoMove) {
      noMove = true;
      break;
    }
    MakeMove(game.human, game.key, game.lastMove);
    PrintBoard(game.human, game.computer, true);
    if (result == 999) {
      humanWon = true;
      break;
    }

    ConsoleNewline();
    ConsolePrint("Player O...");
    // Shows the dots while the search runs; the backspaces printed later move back over them.
    ConsoleFlush();
    game.computerScore = GetComputerMove(game.computer, game.human, game.key, kComputerDepth, game.lastMove);
    if (game.lastMove == kNoMove) {
      noMove = true;
      break;
    }
    ConsolePrint("\b\b\b chooses column");
    ConsolePrintNumber(UIColumnFromMove(game.lastMove));
    ConsolePrint("     (score: ");
    ConsolePrintNumber(game.computerScore);
    ConsolePrint(")");
    ConsoleNewline();
    MakeMove(game.computer, game.key, game.lastMove);
    PrintBoard(game.human, game.computer, true);
    // Only a drop that completes four scores 999; a win seen further ahead scores at most 997, so
    // play goes on.
    if (game.computerScore == 999) break;
  }

  ConsoleNewline();
  if (humanWon) {
    ConsolePrint("Player X wins the game");
    ConsoleNewline();
  }
  if (game.computerScore == 999) {
    ConsolePrint("Player O wins the game");
    ConsoleNewline();
  }
  if (noMove) {
    ConsolePrint("Drawn");
    ConsoleNewline();
  }
  ConsoleFlush();
}

int PlayFourfall() {
  FourfallGame game;
  StartFourfallGame(game);
  ConsoleNewline();
  ConsolePrint("Fourfall");
  ConsoleNewline();
  ConsolePrint("Your symbol is 'X'");
  ConsoleNewline();
  ConsoleNewline();
  PrintBoard(game.human, game.computer, true);
  PlayTurns(game);
  ConsoleFlush();
  return 0;
}
