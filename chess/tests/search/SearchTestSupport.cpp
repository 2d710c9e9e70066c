/*
 * Shared helpers for the search tests: they build positions with their history, translate moves to
 * and from text, peek into the transposition table and put the search's globals into a known
 * state. Engine tables are set up once before the first test runs. A test normally resets the
 * state, optionally installs the controlled clock, then sets up a line and plays moves on it.
 */
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Clock.h"
#include "Fen.h"
#include "MakeMove.h"
#include "NextMoves.h"
#include "RootSearch.h"
#include "SearchThread.h"
#include "Startup.h"
#include "TranspositionTable.h"

namespace {

class SearchEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitEngineTables();
    InitTranspositionTable();
    SetSearchConsoleOutput(true);
  }
};

// The initializer registers the environment before main runs. GoogleTest takes ownership of the
// object and deletes it.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SearchEnvironment);

// Squares count from a1 = 0 along the ranks: g1 is 6, e7 is 6 * 8 + 4 = 52.
int SquareByName(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

}  // namespace

bool SetUpLine(Line& line, const char* fen) {
  FenError error;
  line.current = SetupHistoryFromFEN(fen, line.history, kGameHistorySize, error);
  EXPECT_GE(line.current, 0) << fen << ": " << error.message;
  return line.current >= 0;
}

bool PlayOnLine(Line& line, const std::string& moves) {
  std::istringstream in(moves);
  std::string name;
  while (in >> name) {
    const GameBoard& now = line.history[line.current];
    // The child is built in the next history slot, and current moves on only once the move proves
    // legal, so a failure leaves the line at the last good position.
    GameBoard& next = line.history[line.current + 1];
    if (!MakeChild(now, MoveByName(name), next)) {
      ADD_FAILURE() << "illegal move " << name;
      return false;
    }
    ++line.current;
  }
  return true;
}

Move MoveByName(const char* name) {
  Move move{static_cast<uint8_t>(SquareByName(name)), static_cast<uint8_t>(SquareByName(name + 2)), 0, 0};
  // In a four-letter name this reads the terminating zero, which leaves the promotion at 0.
  switch (name[4]) {
    case 'n': move.promotion = Knight; break;
    case 'b': move.promotion = Bishop; break;
    case 'r': move.promotion = Rook; break;
    case 'q': move.promotion = Queen; break;
    default: break;
  }
  return move;
}

Move MoveByName(const std::string& name) { return MoveByName(name.c_str()); }

std::string NameOfMove(Move move) {
  if (move.from >= NoSquare) return "none";
  std::string name = std::string(gSquareName[move.from]) + gSquareName[move.to];
  // The promotion code indexes the string: 2 gives n, 5 gives q.
  if (move.promotion != 0) name += "  nbrq"[move.promotion];
  return name;
}

namespace {

constexpr MonotonicTime kControlledStart = 5000000000000ULL;  // 5000 s: far from the "unset" start time 0
MonotonicTime sControlledNow = kControlledStart;

MonotonicTime ReadControlledClock() { return sControlledNow; }

}  // namespace

void UseControlledClock() {
  sControlledNow = kControlledStart;
  SetClockSourceForTest(ReadControlledClock);
  // The clock source must be installed first, so that the deadline counts from controlled time.
  sPollNextTime = MonotonicAddMilliseconds(MonotonicNow(), sPollInterval);
  sProgStartTime = MicrosecondClock();
}

void AdvanceControlledClockMs(int64_t milliseconds) {
  sControlledNow = MonotonicAddMilliseconds(sControlledNow, milliseconds);
}

MonotonicTime ControlledNow() { return sControlledNow; }

GameBoard ChildAfter(const GameBoard& board, Move move) {
  GameBoard child;
  EXPECT_TRUE(MakeChild(board, move, child)) << "illegal move " << NameOfMove(move);
  return child;
}

GameBoard ChildAfter(const GameBoard& board, const char* move) { return ChildAfter(board, MoveByName(move)); }

std::optional<TTSlot> StoredEntry(uint64_t key) {
  const TTEntry* bucket = sTT + TTBucketIndex(key);
  for (int i = 0; i < 4; ++i) {
    const TTSlot slot = ReadTTSlot(bucket[i]);
    if (slot.key == key) return slot;
  }
  return std::nullopt;
}

void ResetSearchState() {
  // Restoring the system clock comes first because the deadline and start time below are read from
  // it.
  SetClockSourceForTest(nullptr);
  ClearTranspositionTable();
  ClearKillerMoves(gMainSearchThread.killers);
  gAbortSearch = 0;
  sPollDriftFree = 0;
  sPollInterval = 99999999;
  sPollNextTime = MonotonicAddMilliseconds(MonotonicNow(), sPollInterval);
  sProgStartTime = MicrosecondClock();
  SetSearchKeyPollHook(nullptr);
  SetRootWindowHook(nullptr);
  SetIterationHook(nullptr);
  SetSearchThinkingHooks(nullptr, nullptr);
}
