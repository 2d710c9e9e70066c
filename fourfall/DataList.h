// The program's built-in data list: the 69 winning lines as 276 cell numbers,
// four per line: 21 vertical, 24 horizontal, 12 rising and 12 falling diagonals.
#pragma once

constexpr int kDataListCount = 276;

extern const int gDataList[kDataListCount];
