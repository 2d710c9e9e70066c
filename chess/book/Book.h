// The opening book: every book line is replayed from the start position at
// start-up and each (position, move) pair counted in a table keyed by the
// position's hashKey. The computer then picks a book move at random,
// weighting moves seen in many lines only slightly more.
#pragma once

#include <cstdint>

#include "Board.h"

constexpr int kBookTableSize = 65521;     // the largest prime below 65,536
constexpr int kBookMovesPerPosition = 13;
constexpr int kBookLineLength = 125;      // characters kept of a line of the book file
constexpr uint16_t kBookMaxCount = 65535;
constexpr const char* kBookFileName = "book_big.qbk";

struct BookPosition {
  uint64_t key;  // 0: empty slot
  uint16_t counts[kBookMovesPerPosition];
  uint8_t fromSquares[kBookMovesPerPosition];
  uint8_t toSquares[kBookMovesPerPosition];
  uint8_t numMoves;
};

// Open addressing with double hashing; filled at start-up, read afterwards.
extern BookPosition sBookPositions[kBookTableSize];

// The internal lines from the data list (its cursor at the line count), then
// "book_big.qbk" beside the program, which replaces them when it can be opened.
// Prints only the message for a missing file.
void ReadBookAtStartup();

// Replays one line from the start position, recording each move for the
// position before it. The line ends at the first token that is not
// move-shaped or not a legal move there. Returns 0.
int ConvertLANBookLineToBookPositions(const char* line);

// Counts `move` (its from and to squares) for `board`'s key. A new position
// in a full table and a fourteenth move are dropped; counts stop at 65,535. Returns 0.
int AddBookPositionEntry(const GameBoard& board, Move move);

// When the position is in the book and the weighted pick is one of its legal
// moves (a pawn reaching the last rank becomes a queen), writes it to `move`
// (order 0) and returns true; otherwise returns false with `move` untouched.
bool GetMoveFromOpeningBook(const GameBoard& board, Move& move);

// Empties the table.
void ClearBook();

// The entry holding `key`, or nullptr.
const BookPosition* FindBookPosition(uint64_t key);

// The truncating cumulative sums of the move weights into `sums`
// (numMoves values); returns the last one, the total T.
int BookCumulativeSums(const BookPosition& entry, int* sums);

// A uniformly distributed value in [0, 1). Tests may supply their own;
// nullptr restores the program's generator (RandomFraction).
using BookRandomSource = double (*)();
void SetBookRandomSource(BookRandomSource source);
