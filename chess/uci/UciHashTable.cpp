/*
 * Zeroes the transposition table in resumable slices, with one byte counter as the only record of
 * progress: a search sets it back to 0, a successful resize to the full size.
 */
#include "UciHashTable.h"

#include <algorithm>
#include <cstring>

#include "TranspositionTable.h"

bool ResizeTranspositionTable(int mebibytes) {
  if (!TryAllocateTranspositionTable(mebibytes)) return false;
  // Must follow the allocation, since it copies the new sTTSizeBytes.
  NoteTranspositionTableClean();
  return true;
}

namespace {

uint64_t sClearedBytes = 0;  // from the start of the block, since the last search wrote into it
constexpr uint64_t kClearSliceBytes = 4 << 20;

}  // namespace

void NoteTranspositionTableUsed() { sClearedBytes = 0; }
void NoteTranspositionTableClean() { sClearedBytes = sTTSizeBytes; }
bool TranspositionTableIsClean() { return sClearedBytes >= sTTSizeBytes; }
// The min keeps the unsigned subtraction from wrapping.
uint64_t TranspositionTableBytesLeftToClear() { return sTTSizeBytes - std::min(sClearedBytes, sTTSizeBytes); }

void ContinueClearingTranspositionTable(bool (*interrupt)()) {
  char* block = reinterpret_cast<char*>(sTT);
  while (sClearedBytes < sTTSizeBytes) {
    uint64_t size = std::min(sTTSizeBytes - sClearedBytes, kClearSliceBytes);
    std::memset(block + sClearedBytes, 0, size);
    sClearedBytes += size;
    // Tested before the interrupt, so a finished wipe resets sTTClock even when a command is
    // waiting.
    if (sClearedBytes >= sTTSizeBytes) {
      sTTClock = 0;
      return;
    }
    if (interrupt != nullptr && interrupt()) return;
  }
}

int CurrentHashMebibytes() {
  if (sTT == nullptr) return 0;
  return static_cast<int>((sTTSizeBytes - 4 * sizeof(TTEntry)) / (1024 * 1024));
}
