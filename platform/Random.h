// Random: the standard generator (srand/rand) reseeded from the system's entropy source.
#pragma once

#include <cstdint>

void ReseedRandomFromEntropy();

// A uniformly distributed value in [0, 1) from rand().
double RandomFraction();

// splitmix64: advances `state` and returns the next number, the same on every
// machine and library (unlike the std:: distributions), and every seed gives
// its own sequence.
inline uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
