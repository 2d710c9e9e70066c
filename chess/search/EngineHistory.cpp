#include "EngineHistory.h"

#include <cstring>

void ClearEngineHistory(EngineHistory& history) {
  std::memset(&history, 0, sizeof history);
  for (EngineStackEntry& entry : history.stack) {
    entry.staticEval = kNoEval;
    entry.move = kNoMove;
    entry.excluded = kNoMove;
    // A ply with no move before it looks back into an empty table of its own.
    entry.continuation = &history.continuation[0][0];
  }
}
