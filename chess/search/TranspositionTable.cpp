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

void AllocateTranspositionTable(int mebibytes) {
  // The index mask needs a power-of-two number of entries.
  uint64_t mib = 1;
  while (mib * 2 <= static_cast<uint64_t>(mebibytes > 0 ? mebibytes : 1)) mib *= 2;
  uint64_t entries = mib * 1024 * 1024 / sizeof(TTEntry);
  // One spare bucket past the last addressed one, as the game has always allocated.
  uint64_t bytes = entries * sizeof(TTEntry) + 64;
  if (sTT == nullptr || sTTSizeBytes != bytes) {
    if (sTT != nullptr) FreePageAligned(sTT);
    sTT = static_cast<TTEntry*>(AllocatePageAligned(bytes));
    if (sTT == nullptr) {
      sTTSizeBytes = 0;
      sTTIndexMask = 0;
      std::string message = "Not enough memory for the transposition table (" + std::to_string(bytes) + " bytes)";
      FatalStop(message.c_str(), 4101);
    }
    sTTSizeBytes = bytes;
    sTTIndexMask = entries - 4;
  }
  ClearTranspositionTable();
}

void InitTranspositionTable() { AllocateTranspositionTable(kDefaultTTMebibytes); }

void ClearTranspositionTable() {
  std::memset(static_cast<void*>(sTT), 0, sTTSizeBytes);
  sTTClock = 0;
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
