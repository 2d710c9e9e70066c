#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

#include "KeyFilter.h"
#include "Random.h"

void FuzzFail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "\nFUZZ CHECK FAILED at %s:%d: %s\n  %s\n", file, line, condition, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

uint64_t FuzzRandomNext(FuzzRandom& random) {
  return SplitMix64(random.state);
}

int FuzzRandomBelow(FuzzRandom& random, int bound) {
  return static_cast<int>(FuzzRandomNext(random) % static_cast<uint64_t>(bound));
}

uint64_t FuzzTakeBytes(const uint8_t*& data, size_t& size, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count && size > 0; ++i) {
    // The first byte lands lowest: 0x34 then 0x12 gives 0x1234, and exhausted input gives 0. A
    // count above 8 would shift past the 64 bits.
    value |= static_cast<uint64_t>(*data) << (8 * i);
    ++data;
    --size;
  }
  return value;
}

int CountOccurrences(const std::string& text, const std::string& what) {
  int count = 0;
  // The search resumes after the whole match, so "aa" occurs twice in "aaaa"; an empty `what`
  // would never advance.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

int CountLines(const std::string& text) {
  // Esc and the sequences it begins are no characters of a line; no line break is ever
  // dropped with them, but a last piece of nothing else is no line.
  EscapeFilter filter{};
  unsigned char released[2];
  int lines = 0;
  bool open = false;
  for (char c : text) {
    int n = FilterTypedByte(filter, static_cast<unsigned char>(c), released);
    for (int i = 0; i < n; ++i) {
      if (released[i] == '\n') ++lines;
      // The last released byte decides: "a\nb" ends open and counts 2, "a\n" counts 1.
      open = released[i] != '\n';
    }
  }
  if (EndTypedBytes(filter, released) > 0) open = true;
  return open ? lines + 1 : lines;
}
