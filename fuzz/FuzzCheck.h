// Checks of the fuzz targets: a broken promise is reported on standard error
// and the process aborts, which libFuzzer records as a crash with its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

[[noreturn]] void FuzzFail(const char* file, int line, const char* condition, const std::string& detail);

#define FUZZ_REQUIRE(condition, detail)                                  \
  do {                                                                   \
    if (!(condition)) FuzzFail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

// A small deterministic generator (SplitMix64) for the targets' own choices,
// so that one input always drives the same run.
struct FuzzRandom {
  uint64_t state;
};
uint64_t FuzzRandomNext(FuzzRandom& random);
// A value in [0, bound), bound > 0.
int FuzzRandomBelow(FuzzRandom& random, int bound);

// Reads up to `count` leading bytes of the input as a little-endian number and
// advances past them (fewer when the input is shorter).
uint64_t FuzzTakeBytes(const uint8_t*& data, size_t& size, int count);

// How often `what` stands in `text`, the occurrences not overlapping.
int CountOccurrences(const std::string& text, const std::string& what);
// Lines a prompt will read from `text`: every line break ends one, and a last
// unterminated piece is one more unless it holds nothing but Esc sequences.
int CountLines(const std::string& text);
