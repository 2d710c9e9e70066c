#include "Search.h"

#include "Board.h"
#include "Evaluate.h"
#include "HashTable.h"

namespace {

uint64_t sSearchNodes = 0;

}  // namespace

uint64_t SearchNodeCount() { return sSearchNodes; }
void ResetSearchNodeCount() { sSearchNodes = 0; }

int64_t Search(CellSet me, CellSet opp, uint64_t key, int64_t alpha, int64_t beta, int depth, int ply) {
  ++sSearchNodes;
  if (depth <= 0) return Evaluate(me, opp, ply);

  // A win next move is certain; the winning drop is met again below but cannot raise alpha.
  if (IHaveAWinningMove(me, opp)) {
    alpha = 999 - ply;
    if (alpha >= beta) return alpha;
  }

  int64_t stored;
  if (LookupInHashTable(key, alpha, beta, depth, ply, stored)) return stored;

  // The children's table entries are fetched ahead, while earlier siblings are searched.
  CellSet occupied = me | opp;
  uint8_t cells[kColumns];
  uint64_t childKeys[kColumns];
  int count = 0;
  for (int column = 0; column < kColumns; ++column) {
    uint8_t cell = GetMoveForColumn(occupied, column);
    if (cell >= kFullColumnMarker) continue;
    cells[count] = cell;
    childKeys[count] = key ^ gHashCode[key & 1][cell];
    if (depth > 1) PrefetchHashEntry(childKeys[count]);
    ++count;
  }
  if (count == 0) return 0;  // a full board is a draw; nothing is stored

  bool raised = false;
  for (int i = 0; i < count; ++i) {
    int64_t value = -Search(opp, me | CellBit(cells[i]), childKeys[i], -beta, -alpha, depth - 1, ply + 1);
    if (value > alpha) {
      if (value >= beta) {
        SaveInHashTable(key, value, depth, ply, kLowerBound);
        return value;
      }
      alpha = value;
      raised = true;
    }
  }
  SaveInHashTable(key, alpha, depth, ply, raised ? kExactBound : kUpperBound);
  return alpha;
}
