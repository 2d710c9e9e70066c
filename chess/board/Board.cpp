/*
 * Defines the shared game records and the name and value tables, and fills the names and piece
 * values.
 */
#include "Board.h"

GameBoard gameBoard[kGameHistorySize];

char gRankName[8][2];
char gFileName[8][2];
char gSquareName[64][3];

int32_t gPieceValue[6];
int32_t gPieceEstGain[7];
int8_t gPieceSquareValue[2][7][64];

void InitSquareNames() {
  for (int i = 0; i < 8; ++i) {
    gRankName[i][0] = static_cast<char>('1' + i);
    gRankName[i][1] = '\0';
    gFileName[i][0] = static_cast<char>('a' + i);
    gFileName[i][1] = '\0';
  }
  for (int square = 0; square < 64; ++square) {
    // Uses the names filled by the loop above: square 28 has file 4 and rank 3, giving "e4".
    gSquareName[square][0] = gFileName[FileOf(square)][0];
    gSquareName[square][1] = gRankName[RankOf(square)][0];
    gSquareName[square][2] = '\0';
  }
}

void InitPieceValues() {
  // Indexed by PieceType; this table ends at the queen, so a king must not index gPieceValue.
  static const int32_t kValue[6] = {0, 100, 330, 331, 500, 1050};
  static const int32_t kEstGain[7] = {0, 10, 33, 33, 50, 105, 127};
  for (int i = 0; i < 6; ++i) gPieceValue[i] = kValue[i];
  for (int i = 0; i < 7; ++i) gPieceEstGain[i] = kEstGain[i];
}
