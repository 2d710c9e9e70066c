#include "TranspositionTable.h"

#include <cstring>
#include <string>

#include "Fatal.h"
#include "MakeMove.h"
#include "Memory.h"
#include "Search.h"

TTEntry* sTT = nullptr;
uint64_t sTTSizeBytes = 0;
uint64_t sTTIndexMask = 0;
uint64_t sTTBucketCount = 0;
uint8_t sTTClock = 0;

uint64_t TranspositionTableBytes(int mebibytes) {
  // One spare bucket past the last addressed one, as the game has always allocated.
  return static_cast<uint64_t>(mebibytes) * 1024 * 1024 + 4 * sizeof(TTEntry);
}

bool TryAllocateTranspositionTable(int mebibytes) {
  const int mib = mebibytes > 0 ? mebibytes : 1;
  const uint64_t bytes = TranspositionTableBytes(mib);
  if (sTT == nullptr || sTTSizeBytes != bytes) {
    // A block the machine cannot hold would only be paged to death when cleared.
    if (bytes > PhysicalMemoryBytes()) return false;
    // The new block first: when it cannot be had, the old table stays usable.
    TTEntry* block = static_cast<TTEntry*>(AllocatePageAligned(bytes));
    if (block == nullptr) return false;
    if (sTT != nullptr) FreePageAligned(sTT);
    sTT = block;
    sTTSizeBytes = bytes;
    const uint64_t entries = static_cast<uint64_t>(mib) * 1024 * 1024 / sizeof(TTEntry);
    sTTBucketCount = entries / 4;
    // Below 2^32 entries the mask reads only the key's low 32 bits, as the game's table always has.
    sTTIndexMask = (mib & (mib - 1)) == 0 ? entries - 4 : 0;
  }
  ClearTranspositionTable();
  return true;
}

void AllocateTranspositionTable(int mebibytes) {
  if (TryAllocateTranspositionTable(mebibytes)) return;
  std::string message = "Not enough memory for the transposition table (" +
                        std::to_string(TranspositionTableBytes(mebibytes > 0 ? mebibytes : 1)) + " bytes)";
  FatalStop(message.c_str(), 4101);
}

void InitTranspositionTable() { AllocateTranspositionTable(kDefaultTTMebibytes); }

void ClearTranspositionTable() {
  std::memset(static_cast<void*>(sTT), 0, sTTSizeBytes);
  sTTClock = 0;
}

TTSlot ReadTTSlot(const TTEntry& entry) {
  const uint64_t data = TTLoadData(entry);
  return TTSlot{TTLoadKey(entry, data),
                TTDataMove(data),
                TTDataAge(data),
                static_cast<int16_t>(TTDataScore(data)),
                static_cast<uint8_t>(TTDataBound(data)),
                static_cast<int8_t>(TTDataDepth(data))};
}

void WriteTTSlot(TTEntry& entry, const TTSlot& slot) {
  TTWrite(entry, slot.key, TTData(slot.move, slot.age, slot.score, slot.bound, slot.depth));
}

void InjectPVMovesIntoHashTable(const GameBoard& board, const PrincipalVariation& pv) {
  GameBoard copy = board;
  int count = pv.count < kMaxPVMoves ? pv.count : kMaxPVMoves;
  for (int i = 0; i < count; ++i) {
    const Move& move = pv.moves[i];
    SaveInHashTable(copy.hashKey, move, 0, 0, 0, BoundNone);
    MakeMove(copy, move);
    SwapSides(copy);
  }
}
