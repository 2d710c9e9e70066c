/*
 * Holds the main thread's record and the list of all records, and enforces the node budget over
 * their summed visits. SetVisitBudget arms a thread, and CheckVisitBudget then sets its own next
 * alarm until the total reaches the limit and the stop flag goes up.
 */
#include "SearchThread.h"

#include <algorithm>

static AccumulatorStack sMainAccumulators;

SearchThread gMainSearchThread = {0, 0, {0}, {}, &gPawnTable, {}, {}, 0, 0, {0}, &sMainAccumulators, UINT64_MAX, false,
                                  nullptr};

SearchThread* gSearchThreads[kMaxSearchThreads] = {&gMainSearchThread};
int gSearchThreadCount = 1;

uint64_t AllSearchVisits() {
  uint64_t total = 0;
  for (int i = 0; i < gSearchThreadCount; ++i) total += VisitsOf(*gSearchThreads[i]);
  return total;
}

uint64_t AllTablebaseHits() {
  uint64_t total = 0;
  for (int i = 0; i < gSearchThreadCount; ++i) total += gSearchThreads[i]->tbHits.load(std::memory_order_relaxed);
  return total;
}

void SetVisitBudget(SearchThread& thread, uint64_t visitLimit) {
  // The limit is compared with running totals that are not reset here, so it must include visits
  // already counted.
  thread.visitLimit = visitLimit;
  thread.budgetSpent = false;
  thread.visitAlarm = visitLimit != 0 ? 0 : UINT64_MAX;  // a first look at the next visit
}

void CheckVisitBudget(SearchThread& thread) {
  if (thread.visitLimit == 0) {
    thread.visitAlarm = UINT64_MAX;
    return;
  }
  const uint64_t all = AllSearchVisits();
  if (all >= thread.visitLimit) {
    thread.budgetSpent = true;
    thread.visitAlarm = UINT64_MAX;
    AbortSearch();
    return;
  }
  // Half of what is left, shared among the threads: the looks come closer together as the budget nears.
  const uint64_t threads = static_cast<uint64_t>(gSearchThreadCount);
  // With 1,000 visits left and 4 threads the step is 1,000 / 8 = 125; with 5 left it is 0, which
  // the next line raises to 1.
  const uint64_t step = std::min((thread.visitLimit - all) / (2 * threads), kMostVisitsBetweenLooks);
  thread.visitAlarm = VisitsOf(thread) + (step > 0 ? step : 1);
}
