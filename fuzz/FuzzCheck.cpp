#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

void FuzzFail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "\nFUZZ CHECK FAILED at %s:%d: %s\n  %s\n", file, line, condition, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

uint64_t FuzzRandomNext(FuzzRandom& random) {
  uint64_t z = (random.state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int FuzzRandomBelow(FuzzRandom& random, int bound) {
  return static_cast<int>(FuzzRandomNext(random) % static_cast<uint64_t>(bound));
}

uint64_t FuzzTakeBytes(const uint8_t*& data, size_t& size, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count && size > 0; ++i) {
    value |= static_cast<uint64_t>(*data) << (8 * i);
    ++data;
    --size;
  }
  return value;
}

int CountOccurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

int CountLines(const std::string& text) {
  int lines = CountOccurrences(text, "\n");
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}
