#include "UciHashTable.h"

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
  return true;
}

int CurrentHashMebibytes() {
  if (sTT == nullptr) return 0;
  return static_cast<int>((sTTSizeBytes - 4 * sizeof(TTEntry)) / (1024 * 1024));
}
