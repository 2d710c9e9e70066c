// "genfens N seed S book <None|path> [extra]": opening positions for testing
// frameworks that generate training games. Each comes from random legal plies
// (from the start position, or from a position of the book) and is kept when
// it is new and a short search scores it within a margin of equality. The
// choice depends on nothing but the seed: an own random generator, moves
// taken in a fixed order, and a depth-limited search from an empty table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int kGenfensMaxCount = 100000;
// The search that judges a candidate, and the score (either side's) it may show.
constexpr int kGenfensSearchDepth = 6;
constexpr int kGenfensMarginCp = 100;

// The words after "genfens". Prints one "info string genfens <FEN>" line per
// position and returns true, or returns false with `fault` set (one line)
// and prints nothing.
bool RunGenfens(const std::vector<std::string_view>& words, std::string& fault);
