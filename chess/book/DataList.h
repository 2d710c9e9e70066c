// The built-in data list: text items compiled into the program and read
// once, front to back, at start-up: 128 magic multipliers, 64 light-square
// flags, eight 64-value evaluation blocks, then the book's line count and lines.
#pragma once

constexpr int kDataMagicItems = 128;
constexpr int kDataLightSquareItems = 64;
constexpr int kDataEvalBlockItems = 8 * 64;

extern const char* const gDataList[];
extern const int gDataListCount;

// The reading cursor. Start-up takes the leading items in blocks; the book
// reader takes what follows.
void DataListRewind();
// The next `count` items, or nullptr when fewer are left (the cursor does not move then).
const char* const* DataListTake(int count);
const char* DataListNext();
