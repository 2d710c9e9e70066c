/*
 * Writes moves as text, reads typed moves back and prints numbered move lists, all through one
 * writer. The writer builds piece, origin hint, capture mark and target from the position before
 * the move, then plays the move on a copy to find out about check and mate. In each position
 * passed in, side[0] is the side to move, and the position itself is left unchanged.
 */
#include "San.h"

#include <cstring>

#include "AttackTables.h"
#include "Console.h"
#include "Fatal.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "PieceSymbols.h"

namespace {

constexpr int kMaxSANLength = 15;

// The SAN as the reader compares it: no trailing check marks, no "=".
std::string ComparableSAN(const std::string& san) { return WithoutEquals(WithoutTrailingChecks(san)); }

}  // namespace

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string WithoutTrailingChecks(std::string text) {
  while (!text.empty() && text.back() == '+') text.pop_back();
  return text;
}

std::string WithoutEquals(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '=') out.push_back(c);
  }
  return out;
}

bool SameSANText(const std::string& a, const std::string& b, bool caseSensitive) {
  if (a.size() != b.size()) return false;
  if (caseSensitive) return a == b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Looks back from the target: the squares a piece of this kind would reach from `to` hold the men
// that can go there, the mover included. For knights on b1 and f3 and target d2 the files differ,
// so b1 gives "b"; for rooks on a1 and a5 and target a3 they do not, so a1 gives "1".
std::string FromSquareDisambiguation(int from, int to, const GameBoard& board) {
  int type = board.squares[from];
  Bitboard reach;
  switch (type) {
    case Knight: reach = gKnightAttacks[to]; break;
    case Bishop: reach = BishopAttacks(to, board.occupied); break;
    case Rook: reach = RookAttacks(to, board.occupied); break;
    case Queen: reach = QueenAttacks(to, board.occupied); break;
    default: return std::string();
  }
  Bitboard attackers = board.side[0].byType[type - 1] & reach;
  int count = PopCount(attackers);
  if (count <= 1) return std::string();
  if (count >= 3) return gSquareName[from];
  int other = LowestSquare(attackers & ~gBitOn[from]);
  if (FileOf(other) != FileOf(from)) return gFileName[FileOf(from)];
  return gRankName[RankOf(from)];
}

std::string MoveToString(Move move, const GameBoard& board) {
  int from = move.from;
  int to = move.to;
  int piece = board.squares[from];
  std::string san;
  if (piece == King && (board.side[0].pieces & gBitOn[to])) {
    san = to > from ? "O-O" : "O-O-O";  // castling written king-takes-rook
  } else if (piece == King && (from - to == 2 || to - from == 2)) {
    // Other king steps change the square number by 1, 7, 8 or 9, so a difference of 2 can only be
    // castling.
    san = to == from + 2 ? "O-O" : "O-O-O";
  } else {
    if (piece == Empty) {
      std::string message = "Bad move in MoveToString: " + NumberText(from) + NumberText(to);
      FatalStop(message.c_str(), 281);
    }
    bool pawn = piece == Pawn;
    bool enPassant = pawn && to == board.epSquare;
    if (pawn) {
      san = gFileName[FileOf(from)];
    } else {
      san.push_back(PieceSymbolASCII(from, board));
      san += FromSquareDisambiguation(from, to, board);
    }
    if (board.squares[to] != Empty || enPassant) {
      san += 'x';
      san += gSquareName[to];
    } else {
      // A pawn's file is already written, so a push adds only the rank: "e", then "4".
      san += pawn ? gRankName[RankOf(to)] : gSquareName[to];
    }
    if (pawn) {
      if (enPassant) san += "e.p.";
      static const char* const kPromotionText[6] = {"", "", "=N", "=B", "=R", "=Q"};
      if (move.promotion >= Knight && move.promotion <= Queen) san += kPromotionText[move.promotion];
    }
  }
  // The move is legal by contract, so MakeMove's answer is not needed.
  GameBoard child = board;
  child.parent = &board;
  MakeMove(child, move);
  SwapSides(child);
  // The sides are swapped by now, so this asks about the opponent, and a check without a legal
  // reply is mate.
  if (KingInCheck(child)) {
    san += '+';
    Move replies[kMaxMoves];
    if (LegalMoves(child, replies) == 0) san += '+';
  }
  return san;
}

// With case ignored, bxc3 and Bxc3 are equal texts, and the earlier move in the list wins.
Move MoveFromSANString(const char* text, const GameBoard& board, bool caseSensitive) {
  std::string typed(text, strnlen(text, kMaxSANLength));
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  for (int i = 0; i < count; ++i) {
    if (SameSANText(ComparableSAN(MoveToString(moves[i], board)), typed, caseSensitive)) return moves[i];
  }
  return kNoMove;
}

void ListMoves(const Move* moves, int count, const GameBoard& board) {
  for (int i = 0; i < count; ++i) {
    int number = i + 1;
    int slotStart = 13 * (i % 5);
    // One-digit numbers start a column later so that last digits line up: entry 7 has its slot at
    // 13 and starts at column 15.
    ConsolePadToColumn(slotStart + (number <= 9 ? 2 : 1));
    ConsolePrintNumber(number);
    ConsolePadToColumn(slotStart + 6);
    // MoveToString needs a legal move and stops the program on an empty origin square, so this
    // test comes first.
    if (IsValidLegalMove(board, moves[i])) {
      ConsolePrint(MoveToString(moves[i], board));
    } else {
      ConsolePrint("illgl");
    }
    ConsolePrintChar(' ');
    if (number % 5 == 0 || number == count) ConsoleNewline();
  }
}
