#include "EvalTables.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "Board.h"

int8_t gKingSquareValue[2][64];
// Read with the king's real square for either colour, so both colours are scored alike only if the
// listed block is symmetric between rank 1 and rank 8.
int8_t gKingEndgameSquareValue[64];
int8_t gPawnSquareValue[2][64];
int8_t gPassedPawnSquareValue[2][64];
uint8_t gWhiteSquares[64];

namespace {

constexpr int kFlagItems = 64;
constexpr int kBlockCount = 8;
constexpr int kItems = kFlagItems + kBlockCount * 64;
constexpr int kKingEndgameBlock = 5;  // block 6, counted from 0
constexpr int kKingEndgameShift = 25;

// A whole item must be a decimal integer ("-20", "0", "110"); nothing else.
bool ParseInteger(const char* text, int& value) {
  if (text == nullptr) return false;
  const char* digits = text[0] == '-' ? text + 1 : text;
  // strtol would skip leading white space and accept a plus sign; this test refuses both, and a
  // lone minus too.
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  // The end test refuses text such as "12a", and the bound keeps the later multiplication by 80
  // far inside int.
  if (*end != '\0' || errno != 0 || parsed < -1000 || parsed > 1000) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Listed value to stored value: four fifths, truncated toward zero.
int Scaled(int value) { return value * 80 / 100; }

// Black's tables are White's turned over; the king's endgame table serves both colours.
int8_t* SideTable(int colour, int block) {
  switch (block) {
    case 0: return gPieceSquareValue[colour][Knight];
    case 1: return gPieceSquareValue[colour][Bishop];
    case 2: return gPieceSquareValue[colour][Rook];
    case 3: return gPieceSquareValue[colour][Queen];
    case 4: return gKingSquareValue[colour];
    case 5: return colour == White ? gKingEndgameSquareValue : nullptr;
    case 6: return gPawnSquareValue[colour];
    default: return gPassedPawnSquareValue[colour];
  }
}

}  // namespace

bool LoadEvaluationTables(const char* const items[576]) {
  static_assert(kItems == 576);
  if (items == nullptr) return false;
  // Check every item before touching a table, so a bad list leaves them as they were.
  int values[kItems];
  for (int i = 0; i < kItems; ++i) {
    if (!ParseInteger(items[i], values[i])) return false;
  }
  for (int i = 0; i < kFlagItems; ++i) {
    if (values[i] != 0 && values[i] != 1) return false;
  }
  for (int i = kFlagItems; i < kItems; ++i) {
    int value = values[i];
    if ((i - kFlagItems) / 64 == kKingEndgameBlock) value -= kKingEndgameShift;
    int scaled = Scaled(value);
    if (scaled < -128 || scaled > 127) return false;
  }

  // Diagrams are written rank 8 first: item n is square (7 - n / 8) * 8 + n % 8.
  for (int n = 0; n < 64; ++n) {
    int square = (7 - n / 8) * 8 + n % 8;
    gWhiteSquares[square] = static_cast<uint8_t>(values[n]);
  }
  for (int colour = 0; colour < 2; ++colour) {
    for (int type : {Empty, Pawn, King}) {
      for (int square = 0; square < 64; ++square) gPieceSquareValue[colour][type][square] = 0;
    }
  }
  for (int block = 0; block < kBlockCount; ++block) {
    int8_t* white = SideTable(White, block);
    int8_t* black = SideTable(Black, block);
    const int* listed = &values[kFlagItems + block * 64];
    for (int n = 0; n < 64; ++n) {
      int square = (7 - n / 8) * 8 + n % 8;
      int value = listed[n];
      if (block == kKingEndgameBlock) value -= kKingEndgameShift;
      int8_t stored = static_cast<int8_t>(Scaled(value));
      white[square] = stored;
      if (black != nullptr) black[square ^ 56] = stored;
    }
  }
  return true;
}
