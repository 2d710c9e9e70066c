#include "Lan.h"

#include <cstring>

namespace {

// (letter + 8 * digit + 23) mod 256 is (letter - 'a') + 8 * (digit - '1') for
// real square names; the book reader only passes tokens it has filtered.
uint8_t SquareFromCharacters(const char* text) {
  const unsigned letter = static_cast<unsigned char>(text[0]);
  const unsigned digit = static_cast<unsigned char>(text[1]);
  return static_cast<uint8_t>((letter + 8 * digit + 23) & 0xFF);
}

uint8_t PromotionFromLetter(char letter) {
  switch (letter) {
    case 'n': return Knight;
    case 'b': return Bishop;
    case 'r': return Rook;
    case 'q': return Queen;
    default: return 0;
  }
}

}  // namespace

Move MoveFromLANString(const char* text) {
  const size_t length = std::strlen(text);
  if (length < 4) return kNoMove;  // never read past the end of a short text
  Move move = {SquareFromCharacters(text), SquareFromCharacters(text + 2), 0, 0};
  if (length == 5) move.promotion = PromotionFromLetter(text[4]);
  return move;
}
