// The training record: one kept self-play position with its search score,
// the game's result and the full-move number, in 32 bytes that are written
// and read as they are (little-endian, no padding):
//
//   offset  size  field
//        0     8  occupied      squares holding a man, bit n for square n (a1 = 0, h8 = 63)
//        8    16  men           one nibble per man, in rising square order, the low nibble
//                               of each byte first: type (Pawn 1 .. King 6) + 8 for White;
//                               unused nibbles are 0
//       24     2  score         int16, the search's score in centipawns, side to move's view
//       26     2  fullMove      uint16, the position's full-move number
//       28     1  result        the game's result for the side to move: 0 loss, 1 draw, 2 win
//       29     1  sideToMove    1 White, 0 Black
//       30     2  game          uint16, the game's number in its run modulo 65536: the
//                               records of one game are consecutive and share it
//
// A file is a plain sequence of records. A writer appends whole games with one
// write each; a reader takes every whole record and drops a trailing partial one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Board.h"

constexpr size_t kTrainingRecordBytes = 32;

struct TrainingRecord {
  uint64_t occupied;
  uint8_t men[16];
  int16_t score;
  uint16_t fullMove;
  uint8_t result;
  uint8_t sideToMove;
  uint16_t game;
};
static_assert(sizeof(TrainingRecord) == kTrainingRecordBytes, "the record is its file layout");
static_assert(offsetof(TrainingRecord, score) == 24 && offsetof(TrainingRecord, game) == 30);

enum TrainingResult : uint8_t { ResultLoss = 0, ResultDraw = 1, ResultWin = 2 };

// One man of a record: colour (White 1, Black 0), type, square.
struct RecordMan {
  uint8_t colour;
  uint8_t type;
  uint8_t square;
};

// The record of `board` (side[0] to move) with its score, result and game number.
TrainingRecord PackTrainingRecord(const GameBoard& board, int score, TrainingResult result, uint32_t game);

// The men of a record in rising square order; returns their number (at most
// 32) or -1 when the record is malformed (more than 32 men, an empty or
// unknown nibble for an occupied square, a result above 2 or a side above 1).
int UnpackRecordMen(const TrainingRecord& record, RecordMan* men);

// The record's placement, side to move and full-move number as FEN (no
// castling, no en passant, half-move clock 0); empty when malformed.
std::string RecordToFEN(const TrainingRecord& record);

// Appends `count` records to the file descriptor `fd` with as few writes as
// it takes; false on a write error.
bool WriteTrainingRecords(int fd, const TrainingRecord* records, size_t count);

// Reads every whole record of `path` into `records` (replacing its content);
// a trailing partial record is dropped. False when the file cannot be read.
bool ReadTrainingFile(const std::string& path, std::vector<TrainingRecord>& records);

// The number of whole records in a file of `bytes` bytes.
inline uint64_t WholeRecords(uint64_t bytes) { return bytes / kTrainingRecordBytes; }
