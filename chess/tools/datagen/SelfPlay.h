// One self-play game of the engine against itself: a few random opening
// plies, then a search of a fixed number of visits for every move, until the
// rules or the adjudication end the game.
//
// Adjudication (scores are the search's, each move's from the mover's view):
//  - a win when for 4 plies in a row the mover's score was at least +1000 for
//    the same side (that is, the winner's own searches said >= 1000 and the
//    loser's said <= -1000), or a mate score;
//  - a draw when from full move 40 on 10 plies in a row scored within +-10;
//  - a draw when the game history (1000 plies) is full;
//  - a draw (lack of force) at a dead draw (DeadDraws.h), so that no kept
//    position lies beyond one.
// Each search is quenlark-uci's own (EngineSearch.h), its histories cleared
// at every root, unless engineSearch is false (the console's search, which
// made the first generations).
// An opening whose first search scores beyond +-300 is dropped and another
// one drawn from the same generator.
//
// Kept positions: every searched position not in check whose best move is
// neither a capture nor a promotion and whose score is not a mate score.
// The search's globals (stop flag, table, hooks, gameBoard) serve one game at
// a time per process, so parallel games are parallel processes.
#pragma once

#include <cstdint>
#include <vector>

#include "GameLoop.h"
#include "TrainingRecord.h"

struct SelfPlaySettings {
  int visitsPerMove = 5000;
  int openingPlies = 8;
  int openingScoreLimit = 300;
  int winScore = 1000;
  int winPlies = 4;
  int drawScore = 10;
  int drawPlies = 10;
  int drawFromMove = 40;
  bool engineSearch = true;
  bool keepBoards = false;  // also keep each kept position's record and best move (for checks)
};

enum class SelfPlayEnd { Checkmate, Stalemate, Repetition, FiftyMoves, LackOfForce, AdjudicatedWin, AdjudicatedDraw,
                         HistoryFull, Stopped };

struct SelfPlayGame {
  std::vector<TrainingRecord> records;  // the kept positions, results filled in
  SelfPlayEnd end;
  int whiteResult;   // 0 loss, 1 draw, 2 win, from White's view
  int plies;         // plies played, the opening's included
  uint64_t visits;   // of every search of the game
  int searches;
  std::vector<GameBoard> keptBoards;  // with keepBoards: beside each record, its position (parent cleared)
  std::vector<Move> keptMoves;        // and the move the search chose there
};

// The adjudication's runs so far: plies in a row won for one side, and drawn.
struct AdjudicationRuns {
  int winRun = 0;
  int winSide = -1;  // White, Black, or -1: none
  int drawRun = 0;
};
enum class Adjudication { None, WhiteWins, BlackWins, Draw };

// Counts one searched move, its score from the mover's view, into the runs
// and says whether the game is adjudicated with it.
Adjudication AdjudicateMove(AdjudicationRuns& runs, const SelfPlaySettings& settings, int mover, int score,
                            int fullMoveNumber);

// The seed of game `game` of a run seeded with `runSeed`.
uint64_t GameSeed(uint64_t runSeed, uint64_t game);

// The process's one-time set-up: engine tables and a transposition table of `tableMebibytes`.
void InitSelfPlay(int tableMebibytes);

// Plays game number `game` from its seed; the same seed and settings give the
// same game. `stop` (may be null) is looked at before every move: once it is
// non-zero the game ends as Stopped and keeps no records.
void PlaySelfPlayGame(uint64_t seed, uint32_t game, const SelfPlaySettings& settings, const volatile int* stop,
                      SelfPlayGame& out);

// One search of `visits` visits (about: the search stops at its next poll
// after the budget) of gameBoard position `board` as the game searches,
// the table kept. Returns the score, side to move's view; `best` the move.
int SearchWithVisitBudget(const GameBoard& board, int visits, Move& best, uint64_t& used);

// The rules that end a game at `position`: the game's own (EndOfGameRule),
// and the engine's dead draws as lack of force.
GameEnd SelfPlayRuleEnd(const GameBoard& position);
