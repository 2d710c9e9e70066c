#include "UciHashTable.h"

#include <algorithm>
#include <cstring>

#include "Memory.h"
#include "TranspositionTable.h"

int RoundDownToPowerOfTwo(int mebibytes) {
  int power = 1;
  while (power <= mebibytes / 2) power *= 2;
  return power;
}

uint64_t TranspositionTableBytes(int mebibytes) {
  return static_cast<uint64_t>(mebibytes) * 1024 * 1024 + 4 * sizeof(TTEntry);
}

bool ResizeTranspositionTable(int mebibytes) {
  const uint64_t bytes = TranspositionTableBytes(mebibytes);
  if (sTT != nullptr && sTTSizeBytes == bytes) {
    ClearTranspositionTable();
    NoteTranspositionTableClean();
    return true;
  }
  void* block = AllocatePageAligned(bytes);
  if (block == nullptr) return false;
  if (sTT != nullptr) FreePageAligned(sTT);
  // The same layout AllocateTranspositionTable gives: page-aligned, so every
  // bucket of four entries is one cache line, and a mask with its two low bits clear.
  sTT = static_cast<TTEntry*>(block);
  sTTSizeBytes = bytes;
  sTTIndexMask = static_cast<uint64_t>(mebibytes) * 1024 * 1024 / sizeof(TTEntry) - 4;
  ClearTranspositionTable();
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
uint64_t TranspositionTableBytesLeftToClear() { return sTTSizeBytes - std::min(sClearedBytes, sTTSizeBytes); }

void ContinueClearingTranspositionTable(bool (*interrupt)()) {
  char* block = reinterpret_cast<char*>(sTT);
  while (sClearedBytes < sTTSizeBytes) {
    uint64_t size = std::min(sTTSizeBytes - sClearedBytes, kClearSliceBytes);
    std::memset(block + sClearedBytes, 0, size);
    sClearedBytes += size;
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
