#include "GamePosition.h"

#include <cstdio>

#include "AttackTables.h"
#include "Castling.h"
#include "CommandInput.h"
#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "ProtocolOutput.h"

namespace {

// The counters are 16 bits wide; a game can outgrow them, a record must not wrap.
constexpr int16_t kCounterCeiling = 30000;

int SlotOf(int64_t ply) { return static_cast<int>(ply % kHistoryRingSize); }

// Two rings: a new position is built in the spare one and takes over only
// when every move of it was legal. The records link to each other by
// address, so the rings are never copied.
GameHistory sHistories[2];
int sActive = 0;

// The king taking its own rook is castling in every layout; where castling
// is written as the king's two-square step, it becomes that step.
Move CastlingAsWritten(const GameBoard& board, Move move) {
  const BoardSide& me = board.side[0];
  if (gCastling.anyFile || move.from != me.kingSquare || move.promotion != 0 || !(me.rooks & gBitOn[move.to])) {
    return move;
  }
  const int side = move.to > move.from ? kKingSide : kQueenSide;
  if (move.to != gCastling.rookSquare[me.colour][side]) return move;
  move.to = static_cast<uint8_t>(CastledKingSquare(me.colour, side));
  return move;
}

}  // namespace

void ResetHistory(GameHistory& history, const GameBoard& start) {
  history.plies = 0;
  history.records[0] = start;
  history.records[0].parent = nullptr;
}

const GameBoard& CurrentPosition(const GameHistory& history) {
  return history.records[SlotOf(history.plies)];
}

void PlayIntoHistory(GameHistory& history, Move move) {
  const int from = SlotOf(history.plies);
  const int to = SlotOf(history.plies + 1);
  // The slot about to be reused holds the oldest position; the one after it
  // was made from it and now becomes the start of the chain.
  if (history.plies + 1 >= kHistoryRingSize) history.records[SlotOf(history.plies + 2)].parent = nullptr;
  MakeChild(history.records[from], move, history.records[to]);
  GameBoard& made = history.records[to];
  if (made.halfMoveClock > kCounterCeiling) made.halfMoveClock = kCounterCeiling;
  if (made.fullMoveNumber > kCounterCeiling) made.fullMoveNumber = kCounterCeiling;
  ++history.plies;
}

void ResetUciPosition() {
  GameBoard start;
  FenError error;
  ReadFEN(kStandardStartFEN, start, error);
  ResetHistory(sHistories[sActive], start);
}

const GameBoard& UciCurrentPosition() { return CurrentPosition(sHistories[sActive]); }

bool FindLegalMove(const GameBoard& board, std::string_view word, Move& move) {
  Move wanted;
  if (!ParseLANShape(word, wanted)) return false;
  wanted = CastlingAsWritten(board, wanted);
  Move legal[kMaxMoves];
  int count = LegalMoves(board, legal);
  for (int i = 0; i < count; ++i) {
    if (SameMove(legal[i], wanted)) {
      move = Move{legal[i].from, legal[i].to, legal[i].promotion, 0};
      return true;
    }
  }
  return false;
}

bool SetUciPosition(const std::vector<std::string_view>& words, std::string& fault) {
  size_t i = 0;
  std::string fen;
  if (i < words.size() && words[i] == "startpos") {
    fen = kStandardStartFEN;
    ++i;
  } else if (i < words.size() && words[i] == "fen") {
    for (++i; i < words.size() && words[i] != "moves"; ++i) {
      if (!fen.empty()) fen += ' ';
      fen += words[i];
    }
    if (fen.empty()) {
      fault = "position fen: the FEN is missing";
      return false;
    }
  } else {
    fault = "position: expected startpos or fen";
    return false;
  }
  GameBoard start;
  FenError error;
  std::vector<std::string> dropped;
  // The set-up replaces the castling layout; a refused position keeps the old one.
  const CastlingLayout previous = gCastling;
  if (!ReadFEN(fen.c_str(), start, error, &dropped)) {
    fault = "position: bad FEN (" + error.message + ")";
    return false;
  }
  GameHistory& spare = sHistories[1 - sActive];
  ResetHistory(spare, start);
  if (i < words.size()) {
    if (words[i] != "moves") {
      fault = "position: expected moves, not " + std::string(words[i]);
      gCastling = previous;
      return false;
    }
    for (++i; i < words.size(); ++i) {
      Move move;
      if (!FindLegalMove(CurrentPosition(spare), words[i], move)) {
        fault =
            "position: illegal move " + std::string(words[i]) + " in " + FENFromBoard(CurrentPosition(spare));
        gCastling = previous;
        return false;
      }
      PlayIntoHistory(spare, move);
    }
  }
  sActive = 1 - sActive;
  for (const std::string& note : dropped) UciSendInfoString(note);
  return true;
}

namespace {

// The men of the side not to move that give check.
Bitboard Checkers(const GameBoard& board) {
  const BoardSide& you = board.side[1];
  const int king = board.side[0].kingSquare;
  return (you.knights & gKnightAttacks[king]) | (you.pawns & gPawnAttacks[board.side[0].colour][king]) |
         ((you.rooks | you.queens) & RookAttacks(king, board.occupied)) |
         ((you.bishops | you.queens) & BishopAttacks(king, board.occupied));
}

// The letter of the man on `square`: upper case White, lower case Black, '.' for none.
char ManLetter(const GameBoard& board, int square) {
  static const char kLetters[] = ".pnbrqk";
  const int type = board.squares[square];
  if (type == Empty) return '.';
  const bool white = board.side[(board.side[0].pieces & gBitOn[square]) ? 0 : 1].colour == White;
  const char letter = kLetters[type];
  return white ? static_cast<char>(letter - 'a' + 'A') : letter;
}

}  // namespace

std::vector<std::string> DescribePosition(const GameBoard& board) {
  std::vector<std::string> lines;
  const std::string files = "   a b c d e f g h";
  lines.push_back(files);
  for (int rank = 7; rank >= 0; --rank) {
    std::string row(1, static_cast<char>('1' + rank));
    row += ' ';
    for (int file = 0; file < 8; ++file) {
      row += ' ';
      row += ManLetter(board, rank * 8 + file);
    }
    row += "  ";
    row += static_cast<char>('1' + rank);
    lines.push_back(row);
  }
  lines.push_back(files);
  lines.push_back("fen " + FENFromBoard(board));
  char key[32];
  std::snprintf(key, sizeof key, "key %016llx", static_cast<unsigned long long>(board.hashKey));
  lines.push_back(key);
  std::string checkers = "checkers";
  for (Bitboard men = Checkers(board); men != 0;) {
    checkers += ' ';
    checkers += gSquareName[PopLowestSquare(men)];
  }
  lines.push_back(checkers);
  std::string legal = "legal";
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  for (int i = 0; i < count; ++i) {
    legal += ' ';
    legal += MoveToLAN(moves[i]);
  }
  lines.push_back(legal);
  lines.push_back(std::string("check ") + (KingInCheck(board) ? "1" : "0"));
  return lines;
}
