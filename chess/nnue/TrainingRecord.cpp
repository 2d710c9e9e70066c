/*
 * Turns positions into fixed 32-byte records and back, and moves arrays of them to and from files
 * as raw bytes. Packing and unpacking both take the occupied squares lowest first, so the nth
 * square owns the nth nibble; the two loops must keep the same order. The FEN text is built from
 * the unpacked men, so it inherits the unpacker's checks.
 */
#include "TrainingRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Fen.h"

TrainingRecord PackTrainingRecord(const GameBoard& board, int score, TrainingResult result, uint32_t game) {
  TrainingRecord record;
  // The nibbles are ORed in below, so they must start at 0.
  std::memset(&record, 0, sizeof record);
  record.occupied = board.occupied;
  int n = 0;
  for (Bitboard b = board.occupied; b != 0 && n < 32; ++n) {
    int square = PopLowestSquare(b);
    int colour = ColourOnSquare(board, square);
    uint8_t nibble = static_cast<uint8_t>(board.squares[square] | (colour == White ? 8 : 0));
    // A White king as man 3 has nibble 6 | 8 = 14 and goes into the high half of men[1], as 0xE0.
    record.men[n / 2] |= static_cast<uint8_t>(nibble << ((n & 1) * 4));
  }
  record.score = static_cast<int16_t>(score);
  record.fullMove = static_cast<uint16_t>(board.fullMoveNumber);
  record.result = result;
  record.sideToMove = board.side[0].colour;
  record.game = static_cast<uint16_t>(game);
  return record;
}

int UnpackRecordMen(const TrainingRecord& record, RecordMan* men) {
  // The count is checked first because it bounds the index into the nibbles and into the caller's
  // array, which needs room for 32.
  if (PopCount(record.occupied) > 32 || record.result > ResultWin || record.sideToMove > 1) return -1;
  int n = 0;
  for (Bitboard b = record.occupied; b != 0; ++n) {
    int square = PopLowestSquare(b);
    int nibble = (record.men[n / 2] >> ((n & 1) * 4)) & 15;
    int type = nibble & 7;
    if (type < Pawn || type > King) return -1;
    men[n] = RecordMan{static_cast<uint8_t>(nibble >> 3), static_cast<uint8_t>(type), static_cast<uint8_t>(square)};
  }
  return n;
}

std::string RecordToFEN(const TrainingRecord& record) {
  RecordMan men[32];
  int count = UnpackRecordMen(record, men);
  if (count < 0) return std::string();
  char placement[64];
  std::memset(placement, 0, sizeof placement);
  static const char kLetters[] = " pnbrqk";
  for (int i = 0; i < count; ++i) {
    char letter = kLetters[men[i].type];
    placement[men[i].square] = men[i].colour == White ? static_cast<char>(letter - 'a' + 'A') : letter;
  }
  std::string fen = FENPlacement(placement);
  fen += record.sideToMove == White ? " w - - 0 " : " b - - 0 ";
  fen += std::to_string(record.fullMove);
  return fen;
}

bool WriteTrainingRecords(int fd, const TrainingRecord* records, size_t count) {
  const char* bytes = reinterpret_cast<const char*>(records);
  size_t left = count * kTrainingRecordBytes;
  while (left > 0) {
    ssize_t written = write(fd, bytes, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write resumes at the first unwritten byte; a later failure leaves the earlier bytes
    // in the file.
    bytes += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

bool ReadTrainingFile(const std::string& path, std::vector<TrainingRecord>& records) {
  records.clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  TrainingRecord chunk[4096];
  // fread counts whole records only: 100 bytes give 3, and the last 4 are dropped.
  size_t got;
  while ((got = std::fread(chunk, kTrainingRecordBytes, 4096, file)) > 0) records.insert(records.end(), chunk, chunk + got);
  // A zero count means end or error; records read before an error stay in the vector.
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}
