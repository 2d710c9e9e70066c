#include "HelperThreads.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "EngineHistory.h"
#include "MoveGen.h"
#include "RootSearch.h"
#include "SearchThread.h"

namespace {

struct Helper {
  SearchThread search;
  PawnTable pawns;
  AccumulatorStack accumulators;
  EngineHistory history;
  pthread_t id;
  uint64_t seenGeneration;  // the last job it took up
  bool quit;                // set by the main thread to end it
};

// What the main thread hands every helper for one search.
struct HelperJob {
  const GameBoard* root;
  int count;
  uint64_t visitLimit;
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
};

// The main thread writes the job only while no helper runs, and a helper
// reads it only after it saw its generation under the lock.
struct HelperPool {
  std::mutex lock;
  std::condition_variable wake;  // a new job or a quit
  std::condition_variable done;  // a helper left its search
  uint64_t generation = 0;
  int running = 0;
  HelperJob job;
  std::vector<Helper*> helpers;  // changed by the main thread only
};

// Never destroyed: at the program's exit helpers may still wait on it.
HelperPool& sPool = *new HelperPool;

constexpr int32_t kNoLimitMs = 1 << 30;
// As deep as any search goes: the main thread's stop is what ends a helper.
constexpr int kHelperMaxDepth = kMaxPVMoves;

void RunHelperSearch(Helper& helper, const HelperJob& job) {
  SearchThread& thread = helper.search;
  // The evaluation swaps the sides of a record in place and back: each thread has a root of its own.
  const GameBoard root = *job.root;
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  for (int i = 0; i < job.count; ++i) {
    moves[i] = job.moves[i];
    scores[i] = job.scores[i];
  }
  ClearKillerMoves(thread.killers);
  ClearEngineHistory(thread.history[0]);
  thread.lastIterationDepth = 0;
  thread.progress.selDepth = 0;
  SetVisitBudget(thread, job.visitLimit);
  DeepenRootMoves(thread, root, job.count, moves, scores, kHelperMaxDepth, 1, kNoLimitMs, kNoLimitMs,
                  kNoLimitMs, thread.rootPV);
}

void* HelperMain(void* argument) {
  Helper& helper = *static_cast<Helper*>(argument);
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(sPool.lock);
      sPool.wake.wait(hold, [&] { return helper.quit || sPool.generation != helper.seenGeneration; });
      if (helper.quit) return nullptr;
      helper.seenGeneration = sPool.generation;
    }
    RunHelperSearch(helper, sPool.job);
    {
      std::lock_guard<std::mutex> hold(sPool.lock);
      --sPool.running;
    }
    sPool.done.notify_all();
  }
}

bool AddHelper() {
  Helper* helper = new Helper{};
  helper->search.index = static_cast<int>(sPool.helpers.size()) + 1;
  if (!AllocatePawnTable(helper->pawns, kHelperPawnEntries)) {
    delete helper;
    return false;
  }
  helper->search.pawns = &helper->pawns;
  helper->search.accumulators = &helper->accumulators;
  helper->search.history = &helper->history;
  {
    std::lock_guard<std::mutex> hold(sPool.lock);
    helper->seenGeneration = sPool.generation;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kHelperStackBytes);
  const int fault = pthread_create(&helper->id, &attributes, HelperMain, helper);
  pthread_attr_destroy(&attributes);
  if (fault != 0) {
    FreePawnTable(helper->pawns);
    delete helper;
    return false;
  }
  sPool.helpers.push_back(helper);
  gSearchThreads[gSearchThreadCount++] = &helper->search;
  return true;
}

void RemoveLastHelper() {
  Helper* helper = sPool.helpers.back();
  {
    std::lock_guard<std::mutex> hold(sPool.lock);
    helper->quit = true;
  }
  sPool.wake.notify_all();
  pthread_join(helper->id, nullptr);
  sPool.helpers.pop_back();
  gSearchThreads[--gSearchThreadCount] = nullptr;
  FreePawnTable(helper->pawns);
  delete helper;
}

}  // namespace

bool SetHelperThreadCount(int count) {
  if (count < 0) count = 0;
  if (count > kMaxHelperThreads) count = kMaxHelperThreads;
  while (static_cast<int>(sPool.helpers.size()) > count) RemoveLastHelper();
  while (static_cast<int>(sPool.helpers.size()) < count) {
    if (!AddHelper()) return false;
  }
  return true;
}

int HelperThreadCount() { return static_cast<int>(sPool.helpers.size()); }

void StartHelperSearches(const GameBoard& root, const Move* moves, const int64_t* scores, int count,
                         uint64_t visitLimit) {
  if (sPool.helpers.empty()) return;
  {
    std::lock_guard<std::mutex> hold(sPool.lock);
    HelperJob& job = sPool.job;
    job.root = &root;
    job.count = count;
    job.visitLimit = visitLimit;
    for (int i = 0; i < count; ++i) {
      job.moves[i] = moves[i];
      job.scores[i] = scores[i];
    }
    sPool.running = static_cast<int>(sPool.helpers.size());
    ++sPool.generation;
  }
  sPool.wake.notify_all();
}

void StopHelperSearches() {
  AbortSearch();
  std::unique_lock<std::mutex> hold(sPool.lock);
  sPool.done.wait(hold, [] { return sPool.running == 0; });
}

bool WaitForHelperSearches(int milliseconds) {
  std::unique_lock<std::mutex> hold(sPool.lock);
  return sPool.done.wait_for(hold, std::chrono::milliseconds(milliseconds), [] { return sPool.running == 0; });
}

int RunningHelperSearches() {
  std::lock_guard<std::mutex> hold(sPool.lock);
  return sPool.running;
}

uint64_t HelperVisits() {
  uint64_t total = 0;
  for (const Helper* helper : sPool.helpers) total += VisitsOf(helper->search);
  return total;
}

const SearchThread& HelperSearchThread(int index) {
  return sPool.helpers[static_cast<size_t>(index - 1)]->search;
}
