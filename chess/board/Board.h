// The chess position record, squares, colours, pieces and moves.
//
// Positions are values: every explorer copies the whole GameBoard, links the
// copy to its origin through `parent`, plays a move into it and hands the
// move to the other side with SwapSides. side[0] is always the side to move.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

using Bitboard = uint64_t;

// Squares: rank * 8 + file, a1 = 0, h1 = 7, h8 = 63.
constexpr int NoSquare = 64;
constexpr int A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

constexpr int Black = 0;
constexpr int White = 1;

enum PieceType : uint8_t { Empty = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

enum CastlingFlag : uint8_t { CastleKingSide = 1, CastleQueenSide = 2, HasCastled = 4 };

// A move: bytes from, to, promotion, order from the least significant.
// `order` is the move-ordering tag and not part of the move's identity.
struct Move {
  uint8_t from;
  uint8_t to;
  uint8_t promotion;
  int8_t order;
};
static_assert(sizeof(Move) == 4);
static_assert(std::bit_cast<uint32_t>(Move{1, 2, 3, 4}) == 0x04030201u, "Move byte order");

constexpr uint32_t MoveBits(Move m) { return std::bit_cast<uint32_t>(m); }
constexpr Move MoveFromBits(uint32_t bits) { return std::bit_cast<Move>(bits); }
constexpr Move kNoMove = {NoSquare, NoSquare, 0, 0};  // 0x4040
static_assert(MoveBits(kNoMove) == 0x4040u);

// Same from, to and promotion.
constexpr bool SameMove(Move a, Move b) {
  return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
}

struct BoardSide {
  // The five piece bitboards in piece-type order, then all men: byType[type - 1], byType[5].
  union {
    struct {
      Bitboard pawns;
      Bitboard knights;
      Bitboard bishops;
      Bitboard rooks;
      Bitboard queens;
      Bitboard pieces;
    };
    Bitboard byType[6];
  };
  uint16_t material;          // knights, bishops, rooks and queens at gPieceValue
  int16_t pieceSquareScore;   // gPieceSquareValue over all men
  uint8_t kingSquare;
  uint8_t colour;
  uint8_t castling;
};
static_assert(offsetof(BoardSide, pawns) == 0 && offsetof(BoardSide, queens) == 32);
static_assert(offsetof(BoardSide, pieces) == 40 && offsetof(BoardSide, material) == 48);
static_assert(sizeof(BoardSide) == 56);

struct GameBoard {
  BoardSide side[2];
  Bitboard occupied;
  uint8_t squares[64];
  uint64_t hashKey;
  uint64_t pawnHashKey;
  const GameBoard* parent;
  int16_t fullMoveNumber;
  int16_t halfMoveClock;
  uint8_t epSquare;
};
static_assert(sizeof(GameBoard) == 216, "the record copied for every child position");

constexpr int kGameHistorySize = 1001;
extern GameBoard gameBoard[kGameHistorySize];

extern char gRankName[8][2];
extern char gFileName[8][2];
extern char gSquareName[64][3];

extern int32_t gPieceValue[6];
extern int32_t gPieceEstGain[7];
extern int8_t gPieceSquareValue[2][7][64];

void InitSquareNames();
// Start-up step: gPieceValue and gPieceEstGain.
void InitPieceValues();

// Exchanges side[0] and side[1] and complements hashKey; nothing else changes.
inline void SwapSides(GameBoard& board) {
  BoardSide mover = board.side[0];
  board.side[0] = board.side[1];
  board.side[1] = mover;
  board.hashKey = ~board.hashKey;
}

// How often the position stood before 4, 6, 8 ... plies back along the parent
// links, no further than its half-move clock; the count stops at `enough`.
inline int EarlierOccurrences(const GameBoard& position, int enough) {
  if (position.halfMoveClock < 4) return 0;  // the common case in a search: nothing to walk
  int count = 0;
  const GameBoard* earlier = position.parent;
  if (earlier == nullptr) return 0;
  earlier = earlier->parent;
  for (int distance = 4; distance <= position.halfMoveClock && count < enough; distance += 2) {
    if (earlier == nullptr || earlier->parent == nullptr) break;
    earlier = earlier->parent->parent;
    if (earlier == nullptr) break;
    if (earlier->hashKey == position.hashKey) ++count;
  }
  return count;
}

// Colour of the man on `square` (the square must be occupied).
inline int ColourOnSquare(const GameBoard& board, int square) {
  return (board.side[0].pieces >> square) & 1 ? board.side[0].colour : board.side[1].colour;
}

inline int PopCount(Bitboard b) { return std::popcount(b); }
inline int LowestSquare(Bitboard b) { return std::countr_zero(b); }
inline int HighestSquare(Bitboard b) { return 63 - std::countl_zero(b); }
inline int PopLowestSquare(Bitboard& b) {
  int square = std::countr_zero(b);
  b &= b - 1;
  return square;
}
inline int FileOf(int square) { return square & 7; }
inline int RankOf(int square) { return square >> 3; }
