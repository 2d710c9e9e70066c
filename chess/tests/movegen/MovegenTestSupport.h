// Shared helpers of the move generation suite.
#pragma once

#include <cstdint>
#include <string>

#include "Board.h"
#include "Fen.h"
#include "TestPositions.h"

// Long algebraic, promotion letter lower case: "e2e4", "b7a8q".
std::string MoveName(Move move);
// Names joined by single spaces.
std::string MoveNames(const Move* moves, int count);
// "e2e4" or "e7e8q" as a Move with order 0.
Move MoveFromName(const char* name);
// The signed order bytes joined by single spaces.
std::string OrderBytes(const Move* moves, int count);

// A suite's time budget in leaves: `full` in a plain build, the smaller
// `sanitized` where the sanitizers slow every move down.
constexpr uint64_t LeafBudget(uint64_t full, uint64_t sanitized) {
#ifdef QUENLARK_SANITIZED
  (void)full;
  return sanitized;
#else
  (void)sanitized;
  return full;
#endif
}

// A leaf count from a reference: the position, the depth and the count.
struct PerftCase {
  const char* fen;
  int depth;
  uint64_t count;
};
// Expects the count of `c` when it is at most `maxCount` leaves (the suite's
// time budget); returns whether it was counted.
bool CheckPerftCase(const PerftCase& c, uint64_t maxCount);
