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
uint8_t sTTClock = 0;

int RoundDownToPowerOfTwo(int mebibytes) {
  int power = 1;
  while (power <= mebibytes / 2) power *= 2;
  return power;
}

uint64_t TranspositionTableBytes(int mebibytes) {
  // One spare bucket past the last addressed one, as the game has always allocated.
  return static_cast<uint64_t>(mebibytes) * 1024 * 1024 + 4 * sizeof(TTEntry);
}

bool TryAllocateTranspositionTable(int mebibytes) {
  // The index mask needs a power-of-two number of entries.
  int mib = RoundDownToPowerOfTwo(mebibytes > 0 ? mebibytes : 1);
  uint64_t bytes = TranspositionTableBytes(mib);
  if (sTT == nullptr || sTTSizeBytes != bytes) {
    // The new block first: when it cannot be had, the old table stays usable.
    TTEntry* block = static_cast<TTEntry*>(AllocatePageAligned(bytes));
    if (block == nullptr) return false;
    if (sTT != nullptr) FreePageAligned(sTT);
    sTT = block;
    sTTSizeBytes = bytes;
    sTTIndexMask = static_cast<uint64_t>(mib) * 1024 * 1024 / sizeof(TTEntry) - 4;
  }
  ClearTranspositionTable();
  return true;
}

void AllocateTranspositionTable(int mebibytes) {
  if (TryAllocateTranspositionTable(mebibytes)) return;
  int mib = RoundDownToPowerOfTwo(mebibytes > 0 ? mebibytes : 1);
  std::string message = "Not enough memory for the transposition table (" +
                        std::to_string(TranspositionTableBytes(mib)) + " bytes)";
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
