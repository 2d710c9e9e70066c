// Book lines as the book file gives them: the input is the file, one book line
// per line. The table is emptied, every line is converted, and the result is
// compared with a replay of the same lines that takes a move only when the
// plain reference model calls it legal: any token that reached the table or
// the scratch position without being legal shows up as a position or move the
// replay does not have. Then every position of the replay asks the book for a
// move, which must be legal and one of the position's recorded moves.
#include <cstring>
#include <string>
#include <vector>

#include "Book.h"
#include "ChessReference.h"
#include "Fen.h"
#include "FuzzCheck.h"
#include "Lan.h"
#include "Legal.h"
#include "MakeMove.h"

namespace {

constexpr const char* kStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct ExpectedMove {
  uint8_t from, to;
  uint16_t count;
};
struct ExpectedPosition {
  uint64_t key;
  std::vector<ExpectedMove> moves;
};

std::vector<ExpectedPosition> sExpected;
std::vector<GameBoard> sVisited;  // every position a replayed line reached
double sRandomValue = 0;

double FixedRandom() { return sRandomValue; }

ExpectedPosition* FindExpected(uint64_t key) {
  for (ExpectedPosition& position : sExpected) {
    if (position.key == key) return &position;
  }
  return nullptr;
}

// What recording (board, move) does to the table, by the book's rules.
void Record(const GameBoard& board, Move move) {
  if (board.hashKey == 0) return;
  ExpectedPosition* position = FindExpected(board.hashKey);
  if (position == nullptr) {
    sExpected.push_back(ExpectedPosition{board.hashKey, {}});
    position = &sExpected.back();
  }
  for (ExpectedMove& known : position->moves) {
    if (known.from == move.from && known.to == move.to) {
      if (known.count < 65535) ++known.count;
      return;
    }
  }
  if (position->moves.size() < static_cast<size_t>(kBookMovesPerPosition)) {
    position->moves.push_back(ExpectedMove{move.from, move.to, 1});
  }
}

// The line replayed by the rules: tokens split at spaces after skipping spaces
// and tabs, 4 or 5 characters starting with a file letter, legal in the position.
void Replay(const char* line) {
  GameBoard boards[2];
  FenError error;
  FUZZ_REQUIRE(ReadFEN(kStartFEN, boards[0], error), "start position");
  int current = 0;
  sVisited.push_back(boards[0]);
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end != '\0' && *end != ' ') ++end;
    const size_t length = static_cast<size_t>(end - p);
    if ((length != 4 && length != 5) || *p < 'a' || *p > 'h') return;
    char token[6] = {};
    std::memcpy(token, p, length);
    const Move move = MoveFromLANString(token);
    const GameBoard& board = boards[current];
    Move legal[kMaxMoves];
    const int count = ReferenceLegalMoves(board, legal);
    bool isLegal = false;
    for (int i = 0; i < count; ++i) isLegal = isLegal || SameMove(legal[i], move);
    if (!isLegal) return;
    Record(board, move);
    GameBoard& next = boards[1 - current];
    FUZZ_REQUIRE(MakeChild(board, move, next), "a legal move was refused: " + MoveText(move));
    next.parent = nullptr;
    current = 1 - current;
    sVisited.push_back(boards[current]);
    p = end;
  }
}

void CompareTable() {
  size_t used = 0;
  for (const BookPosition& entry : sBookPositions) used += entry.key != 0 ? 1 : 0;
  FUZZ_REQUIRE(used == sExpected.size(), "the table holds " + std::to_string(used) + " positions, the replay " +
                                             std::to_string(sExpected.size()));
  for (const ExpectedPosition& position : sExpected) {
    const BookPosition* entry = FindBookPosition(position.key);
    FUZZ_REQUIRE(entry != nullptr, "a replayed position is not in the table");
    FUZZ_REQUIRE(entry->numMoves == position.moves.size(), "move count " + std::to_string(entry->numMoves) +
                                                               ", replay " + std::to_string(position.moves.size()));
    for (size_t i = 0; i < position.moves.size(); ++i) {
      const ExpectedMove& move = position.moves[i];
      FUZZ_REQUIRE(entry->fromSquares[i] == move.from && entry->toSquares[i] == move.to &&
                       entry->counts[i] == move.count,
                   "book move " + std::to_string(i) + " differs from the replay");
    }
  }
}

void CheckBookMoves(uint64_t seed) {
  FuzzRandom random{seed};
  for (const GameBoard& board : sVisited) {
    sRandomValue = static_cast<double>(FuzzRandomNext(random) >> 11) * 0x1.0p-53;
    Move move = Move{1, 2, 3, 4};
    const bool found = GetMoveFromOpeningBook(board, move);
    const ExpectedPosition* position = FindExpected(board.hashKey);
    if (!found) {
      FUZZ_REQUIRE(SameMove(move, (Move{1, 2, 3, 4})) && move.order == 4, "a failed lookup changed the move");
      // Each recorded move is legal here, so a known position always answers.
      FUZZ_REQUIRE(position == nullptr || position->moves.empty(), "a book position gave no move in " + BoardText(board));
      continue;
    }
    FUZZ_REQUIRE(position != nullptr, "a move for a position not in the book: " + BoardText(board));
    Move legal[kMaxMoves];
    const int count = ReferenceLegalMoves(board, legal);
    bool isLegal = false;
    for (int i = 0; i < count; ++i) isLegal = isLegal || SameMove(legal[i], move);
    FUZZ_REQUIRE(isLegal, "book move " + MoveText(move) + " is not legal in " + BoardText(board));
    FUZZ_REQUIRE(move.order == 0 && (move.promotion == 0 || move.promotion == Queen), "book move bytes");
    bool recorded = false;
    for (const ExpectedMove& known : position->moves) recorded = recorded || (known.from == move.from && known.to == move.to);
    FUZZ_REQUIRE(recorded, "book move " + MoveText(move) + " was never recorded for " + BoardText(board));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitChess();
  const uint64_t seed = FuzzTakeBytes(data, size, 2);
  const std::string file(reinterpret_cast<const char*>(data), size);
  sExpected.clear();
  sVisited.clear();
  SetBookRandomSource(FixedRandom);
  ClearBook();
  // Read as the book file is: at most 125 characters a line, trailing spaces and CR/LF removed.
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, std::min(end - start, static_cast<size_t>(kBookLineLength)));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
    FUZZ_REQUIRE(ConvertLANBookLineToBookPositions(line.c_str()) == 0, "the conversion returns 0");
    Replay(line.c_str());
    start = end + 1;
  }
  CompareTable();
  CheckBookMoves(seed);
  SetBookRandomSource(nullptr);
  return 0;
}
