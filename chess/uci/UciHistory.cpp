#include "UciHistory.h"

#include "MakeMove.h"

namespace {

// The counters are 16 bits wide; a game can outgrow them, a record must not wrap.
constexpr int16_t kCounterCeiling = 30000;

int SlotOf(int64_t ply) { return static_cast<int>(ply % kHistoryRingSize); }

}  // namespace

void ResetHistory(GameHistory& history, const GameBoard& start) {
  history.plies = 0;
  history.records[0] = start;
  history.records[0].parent = nullptr;
}

const GameBoard& CurrentPosition(const GameHistory& history) { return history.records[SlotOf(history.plies)]; }

void PlayIntoHistory(GameHistory& history, Move move) {
  const int from = SlotOf(history.plies);
  const int to = SlotOf(history.plies + 1);
  // The slot about to be reused holds the oldest position; the one after it
  // was made from it and now becomes the start of the chain.
  if (history.plies + 1 >= kHistoryRingSize) history.records[SlotOf(history.plies + 2)].parent = nullptr;
  MakeChild(history.records[from], move, history.records[to]);
  GameBoard& made = history.records[to];
  if (made.halfMoveClock > kCounterCeiling) made.halfMoveClock = kCounterCeiling;
  if (made.fullMoveNumber > kCounterCeiling) made.fullMoveNumber = kCounterCeiling;
  ++history.plies;
}
