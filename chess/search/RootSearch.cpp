/*
 * Chooses the move at the top of the search tree and keeps the clock for it. A console move comes
 * from the book, from a one-ply search at levels 1 and 2, or from iterative deepening. For
 * deepening, the root moves are first scored by a shallow search and sorted, then searched depth
 * by depth in a narrow window around the last score, which widens when the result falls outside
 * it. Moves and scores live in parallel arrays that are reordered together, so the best move leads
 * the next depth. Helper threads enter at DeepenRootMoves with moves already ordered; clock
 * checks, hooks and progress output are left to the main thread.
 */
#include "RootSearch.h"

#include <string>
#include <utility>

#include "Book.h"
#include "Clock.h"
#include "Console.h"
#include "EngineHistory.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "Quiescence.h"
#include "San.h"
#include "SearchThread.h"
#include "TranspositionTable.h"

// In microseconds. Zero means not started: the first ElapsedMilliseconds call then starts the
// clock itself.
double sProgStartTime = 0;

namespace {

// Half the starting window. Each failure adds this margin shifted left by the number of failures
// so far: 70, 140, 280 and so on.
constexpr int kAspirationMargin = 35;
constexpr int kWindowEdge = 1050;  // beyond this a widened window opens fully
constexpr int32_t kNoDeadlineMs = 99999999;

// A null hook is skipped. The window, iteration, move and bound hooks are called on the main
// thread only, so they need no locking against helpers.
ThinkingHook sBeginThinking = nullptr;
ThinkingHook sEndThinking = nullptr;
RootWindowHook sRootWindowHook = nullptr;
IterationHook sIterationHook = nullptr;
RootMoveHook sRootMoveHook = nullptr;
RootBoundHook sRootBoundHook = nullptr;
bool sConsoleOutput = true;
// Shared by the main thread and the helpers and read without a lock, so it may change only while
// no search runs.
NodeSearchFunction sNodeSearch = Search;

void ArmDeadline(int32_t milliseconds) {
  sPollInterval = milliseconds;
  sPollNextTime = MonotonicAddMilliseconds(MonotonicNow(), milliseconds);
}

void PrintProgress(const SearchThread& thread, std::string_view text) {
  if (!sConsoleOutput || !IsMainSearchThread(thread)) return;
  ConsolePrint(text);
  ConsoleFlush();
}

}  // namespace

void SetSearchThinkingHooks(ThinkingHook begin, ThinkingHook end) {
  sBeginThinking = begin;
  sEndThinking = end;
}

void SetNodeSearch(NodeSearchFunction search) { sNodeSearch = search; }
void SetSearchConsoleOutput(bool enabled) { sConsoleOutput = enabled; }
void SetRootWindowHook(RootWindowHook hook) { sRootWindowHook = hook; }
void SetIterationHook(IterationHook hook) { sIterationHook = hook; }
void SetRootMoveHook(RootMoveHook hook) { sRootMoveHook = hook; }
void SetRootBoundHook(RootBoundHook hook) { sRootBoundHook = hook; }

int64_t ElapsedMilliseconds() {
  if (sProgStartTime == 0) sProgStartTime = MicrosecondClock();
  return static_cast<int64_t>((MicrosecondClock() - sProgStartTime) * 0.001);
}

// Takes a pause out of the search's time by moving both the start and the poll deadline later. A
// delay of 5,000,000 ns adds 5,000 to the microsecond start, so elapsed time reads 5 ms less.
void DelaySearchClock(int64_t nanoseconds) {
  if (nanoseconds <= 0) return;
  if (sProgStartTime != 0) sProgStartTime += static_cast<double>(nanoseconds) * 0.001;
  sPollNextTime += static_cast<MonotonicTime>(nanoseconds);
}

void LevelTimeLimits(int level, int32_t& hardMs, int32_t& softMs) {
  // 32-bit wrap-around is part of the table: level 0 gets a negative soft
  // limit and so exactly one iteration.
  uint32_t shift = static_cast<uint32_t>(level - 3) & 31u;
  // The hard limit doubles with each level and the soft one is 60% of it, rounded down: level 10
  // shifts by 7, giving 128 ms hard and 7680 / 100 = 76 ms soft.
  hardMs = static_cast<int32_t>(1u << shift);
  softMs = static_cast<int32_t>(60u << shift) / 100;
}

// Returns the score and leaves the move in the main thread's rootPV. A book move reports score 0.
// The line stays empty when there is no legal move, so callers must check its count.
int GetComputerMoveConsole(const GameBoard& board, int level) {
  SearchThread& thread = gMainSearchThread;
  PrincipalVariation& answer = thread.rootPV;
  // Started before the book lookup, so that time counts against the limits too.
  sProgStartTime = MicrosecondClock();
  answer.count = 0;
  Move bookMove;
  if (GetMoveFromOpeningBook(board, bookMove)) {
    answer.count = 1;
    answer.moves[0] = bookMove;
    return 0;
  }
  ClearTranspositionTable();
  if (level == 1) return OnePlySearch(thread, board, 1, answer);
  if (level == 2) return OnePlySearch(thread, board, kQuiescenceBudget, answer);
  int32_t hardMs, softMs;
  LevelTimeLimits(level, hardMs, softMs);
  PrintProgress(thread, "    ");
  // Book moves and levels 1 and 2 have returned by now, so the two hooks run as a pair around
  // deepening only.
  if (sBeginThinking != nullptr) sBeginThinking();
  int score = IterativeDeepening(thread, board, 64, softMs, hardMs, hardMs, answer);
  if (sEndThinking != nullptr) sEndThinking();
  return score;
}

// Plays each legal move and lets quiescence score the reply. With a qdepth of 1 the opponent gets
// one capture before the position is evaluated. `pv` is left untouched when the game is already
// over.
int OnePlySearch(SearchThread& thread, const GameBoard& board, int qdepth, PrincipalVariation& pv) {
  if (board.halfMoveClock > 99) return 0;
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  if (count == 0) return KingInCheck(board) ? -kMateScore : 0;
  int best = -kInfinityScore;
  for (int i = 0; i < count; ++i) {
    GameBoard child = board;
    child.parent = &board;
    MakeMove(child, moves[i]);
    SwapSides(child);
    int v = child.halfMoveClock > 99 ? 0
                                      : -QuiescenceSearch(thread, child, qdepth, -kInfinityScore, kInfinityScore, 0);
    // Strictly greater, so the first generated of equal moves is kept.
    if (v > best) {
      best = v;
      pv.count = 1;
      pv.moves[0] = moves[i];
    }
  }
  return best;
}

void PrelimScoreAndSort(SearchThread& thread, const GameBoard& board, Move* moves, int64_t* scores, int count) {
  PrincipalVariation scratch;
  for (int i = 0; i < count; ++i) {
    GameBoard child = board;
    child.parent = &board;
    MakeMove(child, moves[i]);
    SwapSides(child);
    // The fully open window gives each move a real score and not just a bound, which is what makes
    // them comparable for sorting. The line found is thrown away.
    scores[i] = -sNodeSearch(thread, true, child, 1, false, -kInfinityScore, kInfinityScore, 1, scratch);
    // A search cut short by Esc scores nothing: keep such moves behind the scored ones.
    if (SearchAborted()) scores[i] = -kInfinityScore;
  }
  // Stable insertion sort, largest first: equal scores keep generation order.
  for (int i = 1; i < count; ++i) {
    Move move = moves[i];
    int64_t score = scores[i];
    int j = i;
    // The strict comparison is what makes the sort stable: scores 10, 30a, 30b become 30a, 30b,
    // 10, as 30b passes the 10 but stops at its equal.
    while (j > 0 && scores[j - 1] < score) {
      moves[j] = moves[j - 1];
      scores[j] = scores[j - 1];
      --j;
    }
    moves[j] = move;
    scores[j] = score;
  }
}

// Searches the moves at one depth until one beats alpha, widening the window as needed. Returns
// -kInfinityScore, with `pv` unchanged, when no move did before a stop or with alpha fully open.
// After a stop, a move that had already raised alpha still counts.
int RootSearch(SearchThread& thread, const GameBoard& board, int count, Move* moves, int64_t* scores, int depth,
               int alpha, int beta, int hardMs, int rootLimitMs, PrincipalVariation& pv) {
  const bool isMain = IsMainSearchThread(thread);
  int best = -kInfinityScore;
  int failHighs = 0;
  int failLows = 0;
  PrincipalVariation childPV;
  for (;;) {
    bool raised = false;
    for (int i = 0; i < count; ++i) {
      if (depth >= 16) PrintProgress(thread, ".");
      // In a later line's pass `moves` starts further into the root list, so currentLine is added
      // to number the move within the whole list.
      if (isMain && sRootMoveHook != nullptr) sRootMoveHook(depth, moves[i], thread.progress.currentLine + i + 1);
      GameBoard child = board;
      child.parent = &board;
      MakeMove(child, moves[i]);
      SwapSides(child);
      int v;
      if (i == 0) {
        v = -sNodeSearch(thread, true, child, depth - 1, true, -beta, -alpha, 1, childPV);
      } else {
        // Later moves only have to be shown no better than the best so far, which a window one
        // point wide does cheaply: with alpha 20 the child gets -21 to -20. A move that beats
        // alpha is searched again for its real score.
        v = -sNodeSearch(thread, false, child, depth - 1, true, -alpha - 1, -alpha, 1, childPV);
        if (v > alpha) v = -sNodeSearch(thread, true, child, depth - 1, true, -beta, -alpha, 1, childPV);
      }
      while (v >= beta && !SearchAborted()) {
        if (isMain && sRootBoundHook != nullptr) {
          PrincipalVariation line;
          SetPVFromChild(line, moves[i], childPV);
          sRootBoundHook(depth, v, true, line);
        }
        ++failHighs;
        // Only this move is searched again, and the wider beta stays for the moves after it.
        // Around a score of 100, beta goes 135, 205, 345, 625, then 1185, which is past the edge
        // and opens fully.
        beta += kAspirationMargin << failHighs;
        if (beta > kWindowEdge) beta = kInfinityScore;
        if (isMain && sRootWindowHook != nullptr) sRootWindowHook(depth, alpha, beta);
        v = -sNodeSearch(thread, true, child, depth - 1, true, -beta, -alpha, 1, childPV);
      }
      // Must come before `v` is used: a stopped search returns a value that means nothing.
      if (SearchAborted()) break;
      if (v > alpha) {
        SetPVFromChild(pv, moves[i], childPV);
        Move move = moves[i];
        int64_t score = scores[i];
        // Moves the new best to the front and keeps the others in order: A B C D with C best
        // becomes C A B D. Only entries up to `i` shift, so the loop neither skips nor repeats a
        // move. The scores travel along but keep their preliminary values.
        for (int j = i; j > 0; --j) {
          moves[j] = moves[j - 1];
          scores[j] = scores[j - 1];
        }
        moves[0] = move;
        scores[0] = score;
        SaveInHashTable(board.hashKey, move, v, depth, 0, BoundExact);
        best = v;
        alpha = v;
        raised = true;
      }
      // Checked after a move's result is stored, so a move that finishes late is still used. The
      // stop flag also ends the helpers.
      if (isMain && ElapsedMilliseconds() > rootLimitMs) {
        AbortSearch();
        break;
      }
    }
    // A fully open window that nothing beat cannot be widened further.
    if (raised || SearchAborted() || alpha <= -kInfinityScore) return best;

    if (isMain) {
      int64_t elapsed = ElapsedMilliseconds();
      // No move reached alpha, so the search needs time to find a better one. Past half the hard
      // limit, the deadline moves out to the root limit: with limits of 1000 and 4000 ms and 600
      // elapsed, 3400 ms remain.
      if (elapsed > hardMs / 2 && elapsed < rootLimitMs) {
        ArmDeadline(static_cast<int32_t>(rootLimitMs - elapsed));
        sPollDriftFree = 0;
      }
      // Here alpha is an upper bound on the score, and `pv` is still the line from before this
      // call.
      if (sRootBoundHook != nullptr) sRootBoundHook(depth, alpha, false, pv);
    }
    ++failLows;
    // Every move is searched again with the lower alpha. From 65 it goes to -5, -145, -425, -985,
    // and then opens fully.
    alpha -= kAspirationMargin << failLows;
    if (alpha < -kWindowEdge) alpha = -kInfinityScore;
    if (isMain && sRootWindowHook != nullptr) sRootWindowHook(depth, alpha, beta);
  }
}

namespace {

// The aspiration window around the last iteration's score.
void WindowAround(int score, int& alpha, int& beta) {
  // Each side opens on its own: a score of 1030 gives alpha 995, while beta would be 1065 and so
  // becomes infinite.
  alpha = score - kAspirationMargin;
  if (alpha < -kWindowEdge) alpha = -kInfinityScore;
  beta = score + kAspirationMargin;
  if (beta > kWindowEdge) beta = kInfinityScore;
}

// Line k starts as the k-th move of the preliminary ordering.
void StartRootLines(SearchProgress& progress, int count, const Move* moves, const int64_t* scores, int lines) {
  // With a single legal move this leaves one line, and DeepenRootMoves then takes its plain
  // one-line path.
  int n = lines < count ? lines : count;
  if (n > kMaxRootLines) n = kMaxRootLines;
  progress.lineCount = n;
  for (int k = 0; k < n; ++k) {
    RootLine& line = progress.lines[k];
    line.score = static_cast<int>(scores[k]);
    line.depth = 1;
    line.pv.count = 1;
    line.pv.moves[0] = moves[k];
  }
}

// One iteration of several lines: pass k searches the root moves from k on,
// each in its own window, and leaves its best move at moves[k]. Returns line
// 0's score, or -32000 when the iteration gave nothing.
int SearchRootLines(SearchThread& thread, const GameBoard& board, int count, Move* moves, int64_t* scores, int depth,
                    int hardMs, int rootLimitMs, PrincipalVariation& pv) {
  SearchProgress& progress = thread.progress;
  const int n = progress.lineCount;
  // The depth before's lines, for those a stop leaves unfinished.
  RootLine previous[kMaxRootLines];
  for (int k = 0; k < n; ++k) previous[k] = progress.lines[k];
  int done = 0;
  for (int k = 0; k < n && !SearchAborted(); ++k) {
    RootLine& line = progress.lines[k];
    int alpha = -kInfinityScore;
    int beta = kInfinityScore;
    if (depth >= 4) WindowAround(line.score, alpha, beta);
    progress.currentLine = k;
    // The first k moves are the bests of the earlier passes and stay out of this one, so no two
    // lines start with the same move.
    int r = RootSearch(thread, board, count - k, moves + k, scores + k, depth, alpha, beta, hardMs, rootLimitMs,
                       line.pv);
    if (r == -kInfinityScore) break;
    line.score = r;
    line.depth = depth;
    ++done;
  }
  progress.currentLine = 0;
  if (done == 0) return -kInfinityScore;
  // A later pass can come out above an earlier one: best first, stably, root moves alongside.
  for (int i = 1; i < done; ++i) {
    for (int j = i; j > 0 && progress.lines[j - 1].score < progress.lines[j].score; --j) {
      std::swap(progress.lines[j - 1], progress.lines[j]);
      std::swap(moves[j - 1], moves[j]);
      std::swap(scores[j - 1], scores[j]);
    }
  }
  // Behind the finished lines, those of the depth before whose moves they did
  // not take, in their order (the search ends here: the root moves stay as they are).
  int next = done;
  // With three lines A, B, C before and only B finished now, the result is B, A, C.
  for (int j = 0; j < n && next < n && done < n; ++j) {
    bool taken = false;
    for (int k = 0; k < done; ++k) taken = taken || SameMove(progress.lines[k].pv.moves[0], previous[j].pv.moves[0]);
    if (!taken) progress.lines[next++] = previous[j];
  }
  // The later lines go into the table first: line 0 must own the root entry, as one line leaves it.
  for (int k = done - 1; k > 0; --k) InjectPVMovesIntoHashTable(board, progress.lines[k].pv);
  const RootLine& best = progress.lines[0];
  SaveInHashTable(board.hashKey, best.pv.moves[0], best.score, depth, 0, BoundExact);
  pv = best.pv;
  return best.score;
}

}  // namespace

int PrepareRootMoves(SearchThread& thread, const GameBoard& board, Move* moves, int64_t* scores) {
  // Must precede the ordering, where a flag left from the last search would score every move
  // -kInfinityScore. The flag is shared, so helpers do not come through here; RunHelperSearch
  // clears their own records.
  gAbortSearch.store(0, std::memory_order_relaxed);
  sPollDriftFree = 0;
  ArmDeadline(kNoDeadlineMs);  // no deadline while the root moves are ordered
  ++sTTClock;
  ClearKillerMoves(thread.killers);
  // The main thread has no histories until UseEngineSearch gives it some.
  if (thread.history != nullptr) ClearEngineHistory(*thread.history);
  thread.lastIterationDepth = 0;
  int count = LegalMoves(board, moves);
  PrelimScoreAndSort(thread, board, moves, scores, count);
  return count;
}

int IterativeDeepening(SearchThread& thread, const GameBoard& board, int maxDepth, int softMs, int hardMs,
                       int rootLimitMs, PrincipalVariation& pv) {
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  int count = PrepareRootMoves(thread, board, moves, scores);
  // A forced move needs no long search; a few depths still give it a score and a line.
  if (count == 1 && maxDepth > 5) maxDepth = 5;
  return DeepenRootMoves(thread, board, count, moves, scores, maxDepth, 1, softMs, hardMs, rootLimitMs, pv);
}

// Spreads the helpers over different depths. Index 1 skips odd depths, index 3 even ones, index 5
// odd again; even indexes skip none.
bool HelperSkipsDepth(int index, int depth) { return (index & 1) != 0 && ((depth + index / 2) & 1) != 0; }

int DeepenRootMoves(SearchThread& thread, const GameBoard& board, int count, Move* moves, int64_t* scores,
                    int maxDepth, int lines, int softMs, int hardMs, int rootLimitMs, PrincipalVariation& pv) {
  const bool isMain = IsMainSearchThread(thread);
  SearchProgress& progress = thread.progress;
  progress.currentLine = 0;
  progress.lineCount = 1;
  if (count == 0) {
    pv.count = 0;
    return KingInCheck(board) ? -kMateScore : 0;
  }
  // The best preliminary move stands as the answer in case the search is stopped before depth 2
  // yields anything.
  pv.count = 1;
  pv.moves[0] = moves[0];
  int score = static_cast<int>(scores[0]);
  if (isMain) ArmDeadline(hardMs);
  if (lines > 1) StartRootLines(progress, count, moves, scores, lines);

  bool mate = false;
  bool printed = false;
  for (int depth = 2;; ++depth) {
    // The last depth is never skipped, because the test that ends the loop at maxDepth sits below
    // this `continue`.
    if (depth < maxDepth && HelperSkipsDepth(thread.index, depth)) continue;
    if (depth >= 16 && isMain) {
      PrintProgress(thread, MoveToString(moves[0], board));
      printed = sConsoleOutput;
    }
    int r;
    if (progress.lineCount > 1) {
      r = SearchRootLines(thread, board, count, moves, scores, depth, hardMs, rootLimitMs, pv);
    } else {
      int alpha = -kInfinityScore;
      int beta = kInfinityScore;
      if (depth >= 4) WindowAround(score, alpha, beta);
      r = RootSearch(thread, board, count, moves, scores, depth, alpha, beta, hardMs, rootLimitMs, pv);
    }
    // Also called for an iteration that was stopped empty, so the hook must expect
    // -kInfinityScore.
    if (isMain && sIterationHook != nullptr) sIterationHook(depth, r, pv);
    // An empty iteration leaves the score and line of the depth before as the answer.
    if (r != -kInfinityScore) {
      thread.lastIterationDepth = depth;
      InjectPVMovesIntoHashTable(board, pv);
      bool newMate = r > kMateBound || r < -kMateBound;
      // Two mate scores in a row: the line is settled, keep the first.
      if (newMate && mate) break;
      mate = newMate;
      score = r;
    }
    if (SearchAborted()) break;
    // The soft limit is tested only between iterations, so at least one runs however small it is.
    if (isMain && ElapsedMilliseconds() > softMs) break;
    if (depth >= maxDepth) break;
  }
  if (printed) {
    ConsoleNewline();
    ConsoleFlush();
  }
  return score;
}
