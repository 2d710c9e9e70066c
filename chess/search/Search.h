// The main search: principal-variation alpha-beta below the root, with its
// node counting, clock and key polling, and the abort flag that ends it.
#pragma once

#include <atomic>
#include <cstdint>

#include "Board.h"
#include "Clock.h"
#include "TranspositionTable.h"

struct SearchThread;

constexpr int kMaxPVMoves = 64;

struct PrincipalVariation {
  int32_t count;
  Move moves[kMaxPVMoves];
};

// The widest window and the mate score at the root.
constexpr int kInfinityScore = 32000;
constexpr int kMateScore = 10000;
// |score| above this is a mate found within the search's 63 plies.
constexpr int kMateBound = 9936;
// Endgame-table results: a table win at ply p scores kTablebaseWinScore - p,
// below every mate (mates lie above kMateBound) and above any evaluation of a
// real game; |score| above kTablebaseWinBound is a table result or a mate.
constexpr int kTablebaseWinScore = 9900;
constexpr int kTablebaseWinBound = kTablebaseWinScore - 128;
// Depth 27 starts the quiescence search; 27 and 25 are the levels that answer checks.
constexpr int kQuiescenceBudget = 27;

// The stop flag: set, every node of every thread's search returns at once.
// Shared by all threads; one of them (or the front end) raises it, the main
// thread clears it before a search starts.
extern std::atomic<uint8_t> gAbortSearch;
inline bool SearchAborted() { return gAbortSearch.load(std::memory_order_relaxed) != 0; }
inline void AbortSearch() { gAbortSearch.store(1, std::memory_order_relaxed); }

// The deadline, read and armed by the main thread alone (helpers never look at the clock).
extern MonotonicTime sPollNextTime;
extern int32_t sPollInterval;    // milliseconds
extern uint8_t sPollDriftFree;   // re-arm from the old deadline instead of from now

// What one search shows a front end beyond its result (the console reads
// none of it); each thread's record carries its own.
constexpr int kMaxRootLines = 32;
struct RootLine {
  int score;
  int depth;  // the iteration that gave the line; 1 for the preliminary ordering
  PrincipalVariation pv;
};
struct SearchProgress {
  int selDepth;     // deepest ply of any node entered since the front end last set it to 0
  int currentLine;  // the root line being searched: its root moves are numbered from currentLine + 1
  int lineCount;    // lines searched in this deepening (1 unless asked for more)
  RootLine lines[kMaxRootLines];  // best first, filled when lineCount is above 1
};

// The key poll: kEscapeKey stops the search, any other value (a key, or -1
// for none) lets it go on. The front end installs it (the console's raw-mode
// drain, for one); without one no key ever arrives. Only the main thread polls.
using KeyPollHook = int (*)();
void SetSearchKeyPollHook(KeyPollHook hook);
// Moves the main thread's polling rhythm so that the key hook is asked after
// `nodes` (1 to 65,536) more of its interior nodes, for a front end that must
// see its input sooner.
void ScheduleKeyPoll(int nodes);
constexpr int kEscapeKey = 27;

// Endgame tables in the search, installed by a front end that has them: a
// node with at most `men` men, no castling rights and a half-move clock of 0
// asks `probe` from `probeDepth` on. The probe answers win/draw/loss for the
// side to move: 0 loss, 1 blessed loss, 2 draw, 3 cursed win, 4 win, or -1
// when the tables do not know. With `rule50` the cursed wins and blessed
// losses are draws, without it wins and losses. Men 0: no tables, and the
// search is exactly the one without them. The probe must be safe on every
// search thread at once.
using TablebaseWdlProbe = int (*)(const GameBoard& board);
struct TablebaseSearchHook {
  TablebaseWdlProbe probe;
  int men;
  int probeDepth;
  bool rule50;
};
extern TablebaseSearchHook sTablebases;
void SetSearchTablebases(TablebaseWdlProbe probe, int men, int probeDepth, bool rule50);

// The score of a table result `wdl` (as the probe answers) at `ply`, and its
// bound: exact for draws, a lower bound for wins, an upper one for losses.
void TablebaseScore(int wdl, bool rule50, int ply, int& score, int& bound);

// Copies the child's line behind `move` into `pv`, never past its 64 moves.
inline void SetPVFromChild(PrincipalVariation& pv, Move move, const PrincipalVariation& child) {
  pv.moves[0] = move;
  int n = child.count;
  if (n > kMaxPVMoves - 1) n = kMaxPVMoves - 1;
  if (n < 0) n = 0;
  for (int i = 0; i < n; ++i) pv.moves[i + 1] = child.moves[i];
  pv.count = n + 1;
}

// The main thread's look at the keyboard and the clock every 128 interior
// nodes (a node budget is looked at by every thread as its visits are
// counted); true when the node must return at once.
bool PollDeadline(const SearchThread& thread);

// The win/draw/loss tables at a node that may use them (sTablebases): true,
// with `score`, when the result is exact or its bound lies outside the window;
// the result is stored in the table either way it ends the node.
bool ProbeTablebases(SearchThread& thread, const GameBoard& board, int alpha, int beta, int ply, int& score);

// What every interior node of either search does once it is past its draws
// and its depth: the table's bucket fetched early, the node counted, the
// clock polled, the stop flag read, and the window narrowed by the mates
// already in hand (nothing here can beat them). True when the node must
// return alpha at once.
bool EnterInteriorNode(SearchThread& thread, uint64_t key, int ply, int& alpha, int& beta);

// What every interior node of either search does once its moves are spent
// without a cut: a mate or stalemate when none was legal; else the best line's
// move stored as exact, or the table's move kept under an upper bound when no
// move raised alpha.
inline int LeaveInteriorNode(uint64_t key, const PrincipalVariation& pv, Move hashMove, int searched, bool inCheck,
                             int alpha, int depth, int ply) {
  if (searched == 0) return inCheck ? ply - kMateScore : 0;
  if (pv.count != 0) {
    SaveInHashTable(key, pv.moves[0], alpha, depth, ply, BoundExact);
  } else {
    SaveInHashTable(key, hashMove, alpha, depth, ply, BoundUpper);
  }
  return alpha;
}

// A pawn step to its second or seventh rank: never reduced, being a step from
// queening (or from stopping the other side's pawn).
inline bool IsPawnToSecondOrSeventhRank(const GameBoard& board, Move move) {
  if (board.squares[move.from] != Pawn) return false;
  const int rank = RankOf(move.to);
  return rank == 1 || rank == 6;
}

// `thread` is the record of the search this node belongs to (SearchThread.h).
int Search(SearchThread& thread, bool isPV, const GameBoard& board, int depth, bool nullAllowed, int alpha, int beta,
           int ply, PrincipalVariation& pv);
