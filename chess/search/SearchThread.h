// The state one search owns, in one record per thread: its counters with the
// polling rhythm, its killers, its pawn table, the network's accumulators,
// what it shows a front end and its answer. The console's single search and
// the engine's main thread are thread 0, gMainSearchThread; the engine's
// helper threads have records of their own (HelperThreads.h) and run the
// same code. Searches on several
// threads share only the transposition table and the stop flag.
#pragma once

#include <atomic>
#include <cstdint>

#include "Accumulator.h"
#include "NextMoves.h"
#include "PawnStructure.h"
#include "Search.h"

struct EngineHistory;

struct SearchThread {
  int index;  // 0: the main thread, the only one that reads the clock and the keys
  // Interior nodes; never reset, so the polling rhythm runs on across moves:
  // the clock at every multiple of 128, the keys at every multiple of 65,536.
  uint64_t nodes;
  // Every entry of Search and QuiescenceSearch: the bench's count and the
  // engine's reported nodes. Only its own thread writes it; others may read it.
  std::atomic<uint64_t> visits;
  KillerMoves killers;
  const PawnTable* pawns;
  SearchProgress progress;
  PrincipalVariation rootPV;  // the console's answer (thread 0); a helper's own line
  int lastIterationDepth;     // of the last iteration that produced a result; 0 when none did
  // A node budget: the thread raises the stop flag once the visits of every
  // thread together reach this (0: no budget). It looks at them whenever its
  // own visits reach visitAlarm, each time after a share of what is left and
  // never more than kMostVisitsBetweenLooks, so that the threads together pass
  // the budget by a few visits only, however unevenly they get the cores;
  // from then on budgetSpent makes every node of the thread return at once.
  uint64_t visitLimit;
  // Table probes that gave a result; written by its own thread only, like visits.
  std::atomic<uint64_t> tbHits;
  AccumulatorStack* accumulators;  // the network's, one pair per ply (Accumulator.h)
  uint64_t visitAlarm;
  bool budgetSpent;
  // The engine search's move histories and ply stack (EngineHistory.h);
  // nullptr in the console's record, whose search keeps only killers.
  EngineHistory* history;
};

// A thread that lost its core keeps the share it was given: the cap keeps what
// it searches past the budget, once it runs again, to this.
constexpr uint64_t kMostVisitsBetweenLooks = 256;

// Arms a thread's node budget (0: none) for the search it starts.
void SetVisitBudget(SearchThread& thread, uint64_t visitLimit);
// The look at the budget when the thread's visits reach its alarm.
void CheckVisitBudget(SearchThread& thread);

extern SearchThread gMainSearchThread;

// Every search thread's record, the main thread's first, so that a budget
// can be checked against all their visits: helpers are added and removed
// by their pool (HelperThreads.h), only while no search runs.
constexpr int kMaxSearchThreads = 128;
extern SearchThread* gSearchThreads[kMaxSearchThreads];
extern int gSearchThreadCount;

// The visits and table hits of every search thread together.
uint64_t AllSearchVisits();
uint64_t AllTablebaseHits();

inline bool IsMainSearchThread(const SearchThread& thread) { return thread.index == 0; }

// One more entry of Search or QuiescenceSearch, at `ply` (for the selective
// depth, a maximum only, so it changes nothing the search does).
inline void CountVisit(SearchThread& thread, int ply) {
  const uint64_t visits = thread.visits.load(std::memory_order_relaxed) + 1;
  thread.visits.store(visits, std::memory_order_relaxed);
  if (visits >= thread.visitAlarm) [[unlikely]] CheckVisitBudget(thread);
  if (ply > thread.progress.selDepth) thread.progress.selDepth = ply;
}

inline void CountTablebaseHit(SearchThread& thread) {
  thread.tbHits.store(thread.tbHits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

inline uint64_t VisitsOf(const SearchThread& thread) { return thread.visits.load(std::memory_order_relaxed); }
