// The computer player's front: book first, then the search for the skill
// level, iterative deepening under a soft and a hard time limit, and the
// root move loop with its window widening.
//
// The keyboard: the search reads keys only through the hook set with
// SetSearchKeyPollHook (Search.h) and never touches the terminal itself. A
// front end that polls a terminal puts it in raw mode only while the computer
// thinks, through SetSearchThinkingHooks: the begin hook runs just before the
// iterative deepening of GetComputerMoveConsole starts and the end hook right
// after it returns (book moves and levels 1 and 2 poll no keys and call
// neither). The console front end sets only the key hook (KeyboardDrainKeys)
// and keeps the terminal raw for the computer's whole turn itself; the
// platform restores the terminal on exit and on fatal signals as well.
#pragma once

#include <cstdint>

#include "Board.h"
#include "Search.h"

// The answer of the console's search is gMainSearchThread.rootPV: its first
// move is the move to play. Every function here takes the record of the
// search it serves (SearchThread.h); only the main thread's record (index 0)
// reads the clock, arms the deadline, prints and calls the hooks below.
struct SearchThread;

// Microsecond clock when the current computer move started; 0 = not yet set.
extern double sProgStartTime;

// Moves the running move's clock and deadline later by a time the program
// spent stopped (async-signal-safe: the stop handler calls it on the thread it
// interrupted, the console's only searching thread).
void DelaySearchClock(int64_t nanoseconds);

using ThinkingHook = void (*)();
void SetSearchThinkingHooks(ThinkingHook begin, ThinkingHook end);

// The four spaces before the thinking output and the progress output from
// depth 16 on; on by default, off for a front end that speaks a protocol.
void SetSearchConsoleOutput(bool enabled);

// Observers for a front end that reports the search (and for tests): the
// window hook runs whenever the root widens its window after a fail high or a
// fail low, with the new window; the iteration hook after every iteration
// with its result (-32000 when it produced none) and the pv.
using RootWindowHook = void (*)(int depth, int alpha, int beta);
using IterationHook = void (*)(int depth, int score, const PrincipalVariation& pv);
void SetRootWindowHook(RootWindowHook hook);
void SetIterationHook(IterationHook hook);
// The root move hook runs before each root move is searched, with its place
// in the root list counting from 1 (progress.currentLine + its place in the
// pass + 1). The bound hook runs where the window hook does, before the
// search again: lower = true when a root move scored at least `score` (its
// line is `line`), false when no root move beat the window's lower edge
// `score` (`line` is then the best line so far).
using RootMoveHook = void (*)(int depth, Move move, int number);
using RootBoundHook = void (*)(int depth, int score, bool lower, const PrincipalVariation& line);
void SetRootMoveHook(RootMoveHook hook);
void SetRootBoundHook(RootBoundHook hook);

// The search below the root: the console's Search unless a front end puts
// its own in place (quenlark-uci's engine search). The root and the
// preliminary ordering call it; it is chosen between searches, never per node.
using NodeSearchFunction = int (*)(SearchThread& thread, bool isPV, const GameBoard& board, int depth,
                                   bool nullAllowed, int alpha, int beta, int ply, PrincipalVariation& pv);
void SetNodeSearch(NodeSearchFunction search);

// Milliseconds since sProgStartTime (which is set first when it is 0).
int64_t ElapsedMilliseconds();

// Hard and soft limits of an iterative-deepening level (not 1 or 2), in 32-bit arithmetic.
void LevelTimeLimits(int level, int32_t& hardMs, int32_t& softMs);

// Book move (score 0) or the level's search on the main thread; fills gMainSearchThread.rootPV.
int GetComputerMoveConsole(const GameBoard& board, int level);

// PrepareRootMoves, then DeepenRootMoves with one line; a position with one
// legal move is searched to depth 5 at most.
int IterativeDeepening(SearchThread& thread, const GameBoard& board, int maxDepth, int softMs, int hardMs,
                       int rootLimitMs, PrincipalVariation& pv);

// The deepening's set-up, on the main thread: abort flag and deadline
// cleared, the table's clock advanced, the killers cleared, and the root's
// legal moves (room for kMaxMoves) ordered by PrelimScoreAndSort. Returns
// their number.
int PrepareRootMoves(SearchThread& thread, const GameBoard& board, Move* moves, int64_t* scores);

// The iterations from depth 2 over root moves already ordered (count of them,
// none is fine): the hard deadline armed, then depth after depth until the
// soft limit, the abort flag or maxDepth ends it. With `lines` above 1 (at
// most kMaxRootLines) every iteration searches that many lines, each the best
// of the root moves not in an earlier line, and keeps them in the record's
// progress.lines; with 1 it is the game's own deepening. A front end may
// leave out root moves between PrepareRootMoves and this call. A helper
// thread (index above 0) skips some depths (HelperSkipsDepth) and leaves the
// clock and the deadline to the main thread.
int DeepenRootMoves(SearchThread& thread, const GameBoard& board, int count, Move* moves, int64_t* scores,
                    int maxDepth, int lines, int softMs, int hardMs, int rootLimitMs, PrincipalVariation& pv);

// Whether helper `index` leaves out iteration `depth`: the odd-numbered
// helpers step two plies at a time, so that while the main thread works on a
// depth they are already one deeper and their entries wait for it in the
// shared table. The main thread (index 0) and the even helpers search every depth.
bool HelperSkipsDepth(int index, int depth);

// One iteration over the root moves; reorders moves and scores together and
// writes pv. Returns -32000 when no move beat the window (an aborted iteration).
int RootSearch(SearchThread& thread, const GameBoard& board, int count, Move* moves, int64_t* scores, int depth,
               int alpha, int beta, int hardMs, int rootLimitMs, PrincipalVariation& pv);

// Scores every root move with a depth-1 search and sorts, largest first, stably.
void PrelimScoreAndSort(SearchThread& thread, const GameBoard& board, Move* moves, int64_t* scores, int count);

// Levels 1 and 2: each legal move scored by the quiescence search; a one-move pv.
int OnePlySearch(SearchThread& thread, const GameBoard& board, int qdepth, PrincipalVariation& pv);
