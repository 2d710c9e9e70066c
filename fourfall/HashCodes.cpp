/*
 * Fills the key codes from a single seeded rand() stream, so their draw order matters.
 */
#include "HashCodes.h"

#include <cstdlib>

uint64_t gHashCode[2][64];

namespace {

// The integer part of 65536 * rand() / 2^31, plus 1.
uint64_t RandomUpTo65536() { return ((static_cast<uint64_t>(std::rand()) * 65536) >> 31) + 1; }

}  // namespace

uint64_t RndHash() {
  uint64_t value = 0;
  // Less one, a draw fits 16 bits; 65536 would spill into the previous draw's bits.
  for (int i = 0; i < 4; ++i) value = (value << 16) | (RandomUpTo65536() - 1);
  return value;
}

void InitHashCodes() {
  std::srand(515197);
  for (int cell = 0; cell < 64; ++cell) {
    gHashCode[0][cell] = RndHash() | 1;
    gHashCode[1][cell] = RndHash() | 1;
  }
}
