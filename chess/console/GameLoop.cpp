#include "GameLoop.h"

#include "Book.h"
#include "Clock.h"
#include "Console.h"
#include "Display.h"
#include "Fen.h"
#include "HumanMove.h"
#include "Keyboard.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "RootSearch.h"
#include "San.h"
#include "Search.h"
#include "SearchThread.h"
#include "Settings.h"
#include "Startup.h"
#include "TranspositionTable.h"

namespace {

bool HasNoPawns(const GameBoard& board) { return (board.side[0].pawns | board.side[1].pawns) == 0; }

// Time spent stopped (Ctrl-Z) is no one's thinking time.
long long MillisecondsSince(double startMicroseconds, int64_t stoppedNsAtStart) {
  const double stoppedMicros = static_cast<double>(KeyboardStoppedNanoseconds() - stoppedNsAtStart) * 0.001;
  return static_cast<long long>((MicrosecondClock() - startMicroseconds - stoppedMicros) * 0.001);
}

}  // namespace

GameEnd EndOfGameRule(const GameBoard& position) {
  int m0 = position.side[0].material;
  int m1 = position.side[1].material;
  // Applies only without pawns: both sides at 499 or less, or one at exactly 660 against 499 or
  // less. So 660 against 330 ends the game, while 660 against 660 plays on.
  if (HasNoPawns(position) && ((m0 <= 499 && (m1 <= 499 || m1 == 660)) || (m0 == 660 && m1 <= 499))) {
    return GameEnd::LackOfForce;
  }
  // A position can stand for the third time after eight reversible half-moves at the earliest (at
  // 0, 4 and 8), so a lower clock skips the count.
  if (position.halfMoveClock >= 8 && EarlierOccurrences(position, 3) >= 3) return GameEnd::Repetition;
  // The clock counts half-moves, so 100 is fifty moves by each side.
  if (position.halfMoveClock >= 100) return GameEnd::FiftyMoves;
  Move moves[kMaxMoves];
  if (LegalMoves(position, moves) == 0) return KingInCheck(position) ? GameEnd::Checkmate : GameEnd::Stalemate;
  return GameEnd::None;
}

const char* EndOfGameMessage(GameEnd end) {
  switch (end) {
    case GameEnd::LackOfForce: return "  Draw (lack of force)";
    case GameEnd::Repetition: return "  Draw (triple repetition)";
    case GameEnd::FiftyMoves: return "  Draw (50 move rule)";
    case GameEnd::Checkmate: return "  Checkmate";
    case GameEnd::Stalemate: return "  Draw (stalemate)";
    case GameEnd::None: break;
  }
  return nullptr;
}

void AnnounceMate(int score) {
  if (score < 9937 || score > 9998) return;
  ConsolePrint("  Mate in");
  if (score != 9997) ConsolePrint(" at most");
  // Turns the distance in half-moves into moves, rounding down: 9997 gives 3 / 2 = 1, 9995 gives 5
  // / 2 = 2 and 9937 gives 63 / 2 = 31.
  ConsolePrintNumber((10000 - score) / 2);
  ConsoleNewline();
  ConsoleNewline();
}

int StartGame() {
  InitEngineTables();
  ConsoleGreetUser();
  InitTranspositionTable();
  // Book lines are replayed as legal moves and stored under hashKey, so the engine's tables must
  // be ready before this call.
  ReadBookAtStartup();
  FenError error;
  // The start position has half-move clock 0, so no placeholder records come before it and cur is
  // 0.
  int cur = SetupHistoryFromFEN(kStandardStartFEN, gameBoard, kGameHistorySize, error);
  if (cur < 0) StopOnFenFault(error);
  // Both settings come before the help and the board, which show the level and use the play mode.
  gLevel = 15;
  gPlayMode = 1;
  DisplayHelp();
  DisplayBoard(gameBoard[cur], gPlayMode, NoSquare, NoSquare);
  return cur;
}

namespace {

GameOutcome PlayTurns(int cur) {
  for (;;) {
    GameBoard& position = gameBoard[cur];
    bool humanMoves = (gPlayMode == 1 && cur % 2 == 0) || (gPlayMode == 2 && cur % 2 == 1);
    // The terminal stays raw for the computer's whole turn, book move, pause and board
    // included: keys typed meanwhile are not echoed into the board, and they are kept
    // for the human's prompt, which needs the terminal's own line editing back.
    if (humanMoves) {
      KeyboardEndRawMode();
    } else {
      KeyboardBeginRawMode();
    }
    if (gLevel >= 17) {
      ConsolePrint(position.side[0].colour == White ? "   White" : "   Black");
      ConsolePrint(" to move");
      ConsoleNewline();
    }
    Move move;
    int score;
    long long thinkingMs;
    double start = MicrosecondClock();
    const int64_t stoppedAtStart = KeyboardStoppedNanoseconds();
    if (humanMoves) {
      HumanInput input = GetHumanMove(position, move);
      thinkingMs = MillisecondsSince(start, KeyboardStoppedNanoseconds());  // a human's time counts whole
      if (input == HumanInput::Quit) return GameOutcome::Quit;
      if (input == HumanInput::EndOfInput) return GameOutcome::EndOfInput;
      if (input == HumanInput::Swap) {
        ConsolePrint("Swapped sides");
        ConsoleNewline();
        DisplayBoard(position, gPlayMode, NoSquare, NoSquare);
        continue;
      }
      // The human's move is scored as a level-2 search of the position after it.
      GameBoard after;
      MakeChild(position, move, after);
      score = -GetComputerMoveConsole(after, 2);
      ConsoleNewline();
    } else {
      score = GetComputerMoveConsole(position, gLevel);
      thinkingMs = MillisecondsSince(start, stoppedAtStart);
      move = gMainSearchThread.rootPV.moves[0];
      if (thinkingMs < 300) SleepUntil(MonotonicAddMilliseconds(MonotonicNow(), 300));
    }

    ConsolePrint("   ");
    ConsolePrintNumber(position.fullMoveNumber);
    ConsolePrint(".");
    ConsolePrint(position.side[0].colour == White ? " " : "..  ");
    ConsolePrint(MoveToString(move, position));
    if (cur >= kGameHistorySize - 1) {
      ConsoleNewline();
      ConsolePrint("  Game too long");
      ConsoleNewline();
      return GameOutcome::Finished;
    }

    GameBoard& next = gameBoard[cur + 1];
    next = position;
    next.parent = &position;
    MakeMove(next, move);

    ConsolePadToColumn(50);
    ConsolePrint("(Score: ");
    ConsolePrintNumber(score);
    ConsolePrint("  ");
    ConsolePrintPicture(thinkingMs, humanMoves ? 1 : 2);
    ConsolePrint(" s)");
    ConsoleNewline();
    DisplayBoard(next, gPlayMode, move.from, move.to);
    ConsoleNewline();
    SwapSides(next);

    GameEnd end = EndOfGameRule(next);
    if (end != GameEnd::None) {
      ConsolePrint(EndOfGameMessage(end));
      ConsoleNewline();
      ConsoleNewline();
      return GameOutcome::Finished;
    }
    AnnounceMate(score);
    ConsoleFlush();
    ++cur;
  }
}

}  // namespace

GameOutcome PlayGame(int cur) {
  // From the first prompt on, a stop, a continue or an ending signal leaves the terminal right.
  KeyboardGuardTerminal();
  // The search drains the keys at every key poll; a press of Esc makes it play at once.
  SetSearchKeyPollHook(KeyboardDrainKeys);
  // The computer's deadline moves by the time the program was stopped.
  KeyboardSetStoppedTimeHook(DelaySearchClock);
  GameOutcome outcome = PlayTurns(cur);
  KeyboardEndRawMode();
  return outcome;
}
