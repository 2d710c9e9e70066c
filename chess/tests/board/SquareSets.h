// Test helpers: square sets written as names ("a2 a3 b1").
#pragma once

#include <sstream>
#include <string>

#include "Board.h"

// Expects a lower-case file letter and then a rank digit, unchecked: "b3" gives 2 * 8 + 1 = 17.
inline int SquareFromName(const std::string& name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

inline Bitboard Squares(const char* names) {
  std::istringstream in(names);
  std::string name;
  Bitboard set = 0;
  while (in >> name) set |= Bitboard{1} << SquareFromName(name);
  return set;
}

// Ends because each PopLowestSquare call takes one square out of the local copy; an empty set
// gives an empty string.
inline std::string SquareList(Bitboard set) {
  std::string text;
  while (set) {
    int square = PopLowestSquare(set);
    if (!text.empty()) text += ' ';
    text += static_cast<char>('a' + FileOf(square));
    text += static_cast<char>('1' + RankOf(square));
  }
  return text;
}
