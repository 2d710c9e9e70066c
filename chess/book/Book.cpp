#include "Book.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Console.h"
#include "DataList.h"
#include "Fen.h"
#include "Lan.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "ProgramFolder.h"
#include "Random.h"

BookPosition sBookPositions[kBookTableSize];

namespace {


BookRandomSource sRandomSource = RandomFraction;

// The slot holding `key` or the first empty slot on its probe sequence;
// nullptr when neither turns up within a full round (the table is full).
// The step is below the prime table size, so a round visits every slot.
BookPosition* ProbeBook(uint64_t key) {
  const uint64_t h0 = key % kBookTableSize;
  const uint64_t step = 1 + h0 % 97;
  uint64_t slot = h0;
  for (int probes = 0; probes < kBookTableSize; ++probes) {
    BookPosition& entry = sBookPositions[slot];
    if (entry.key == key || entry.key == 0) return &entry;
    slot = (slot + step) % kBookTableSize;
  }
  return nullptr;
}

bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }

// The line without trailing spaces, carriage returns and line feeds.
void StripLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

// One line of the file, at most kBookLineLength characters of it; the rest
// up to the line feed is consumed and dropped. False at end of file.
bool ReadBookFileLine(std::FILE* file, std::string& line) {
  line.clear();
  int c = std::getc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (static_cast<int>(line.size()) < kBookLineLength) line.push_back(static_cast<char>(c));
    c = std::getc(file);
  }
  return true;
}

void ReadInternalBook() {
  const char* countText = DataListNext();
  if (countText == nullptr) return;
  const int count = std::atoi(countText);
  for (int i = 0; i < count; ++i) {
    const char* line = DataListNext();
    if (line == nullptr) return;
    ConvertLANBookLineToBookPositions(line);
  }
}

std::FILE* OpenBookFile() {
  std::string folder;
  if (!GetProgramFolder(folder)) return nullptr;
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return std::fopen((folder + kBookFileName).c_str(), "r");
}

}  // namespace

void ClearBook() { std::memset(sBookPositions, 0, sizeof sBookPositions); }

const BookPosition* FindBookPosition(uint64_t key) {
  if (key == 0) return nullptr;
  const BookPosition* entry = ProbeBook(key);
  return entry != nullptr && entry->key == key ? entry : nullptr;
}

void SetBookRandomSource(BookRandomSource source) { sRandomSource = source ? source : RandomFraction; }

void ReadBookAtStartup() {
  ClearBook();
  ReadInternalBook();
  std::FILE* file = OpenBookFile();
  if (file == nullptr) {
    ConsolePrint("Openings book \"");
    ConsolePrint(kBookFileName);
    ConsolePrint("\" not found. Using small internal book.");
    ConsoleNewline();
    return;
  }
  ClearBook();
  std::string line;
  while (ReadBookFileLine(file, line)) {
    StripLineEnd(line);
    ConvertLANBookLineToBookPositions(line.c_str());
  }
  std::fclose(file);
}

int ConvertLANBookLineToBookPositions(const char* line) {
  GameBoard scratch;
  SetupFromFEN(kStandardStartFEN, scratch);
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end != '\0' && *end != ' ') ++end;
    const long length = end - p;
    if ((length != 4 && length != 5) || !IsFileLetter(*p)) return 0;
    char token[6] = {};
    std::memcpy(token, p, static_cast<size_t>(length));
    const Move move = MoveFromLANString(token);
    // An illegal move ends the line before it is recorded or played:
    // playing it would leave the scratch position broken for the rest.
    if (!IsValidLegalMove(scratch, move)) return 0;
    AddBookPositionEntry(scratch, move);
    MakeMove(scratch, move);
    SwapSides(scratch);
    p = end;
  }
}

int AddBookPositionEntry(const GameBoard& board, Move move) {
  if (board.hashKey == 0) return 0;  // 0 marks an empty slot and cannot be stored
  BookPosition* entry = ProbeBook(board.hashKey);
  if (entry == nullptr) return 0;  // table full: the new position is dropped
  if (entry->key == 0) {
    entry->key = board.hashKey;
    entry->counts[0] = 1;
    entry->fromSquares[0] = move.from;
    entry->toSquares[0] = move.to;
    entry->numMoves = 1;
    return 0;
  }
  for (int i = 0; i < entry->numMoves; ++i) {
    if (entry->fromSquares[i] == move.from && entry->toSquares[i] == move.to) {
      if (entry->counts[i] < kBookMaxCount) ++entry->counts[i];
      return 0;
    }
  }
  if (entry->numMoves < kBookMovesPerPosition) {
    const int i = entry->numMoves++;
    entry->counts[i] = 1;
    entry->fromSquares[i] = move.from;
    entry->toSquares[i] = move.to;
  }
  return 0;
}

int BookCumulativeSums(const BookPosition& entry, int* sums) {
  int sum = 0;
  for (int i = 0; i < entry.numMoves; ++i) {
    const double weight = std::log2(std::log2(static_cast<double>(entry.counts[i])) + 1.0) + 1.0;
    sum = static_cast<int>(sum + weight);
    sums[i] = sum;
  }
  return sum;
}

bool GetMoveFromOpeningBook(const GameBoard& board, Move& move) {
  const BookPosition* entry = FindBookPosition(board.hashKey);
  if (entry == nullptr || entry->numMoves == 0) return false;
  int sums[kBookMovesPerPosition];
  const int total = BookCumulativeSums(*entry, sums);
  const int r = 1 + static_cast<int>(total * sRandomSource());
  int chosen = entry->numMoves - 1;
  for (int i = 0; i < entry->numMoves - 1; ++i) {
    if (r <= sums[i]) {
      chosen = i;
      break;
    }
  }
  // Only squares are stored: a key collision or a promotion from a book file
  // must never reach the game as an illegal or half-made move.
  Move legal[kMaxMoves];
  const int count = LegalMoves(board, legal);
  for (int i = 0; i < count; ++i) {
    if (legal[i].from == entry->fromSquares[chosen] && legal[i].to == entry->toSquares[chosen] &&
        (legal[i].promotion == 0 || legal[i].promotion == Queen)) {
      move = Move{legal[i].from, legal[i].to, legal[i].promotion, 0};
      return true;
    }
  }
  return false;
}
