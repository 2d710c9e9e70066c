#include "Fen.h"

#include <cstring>

#include "AttackTables.h"
#include "Fatal.h"
#include "HashCodes.h"

namespace {

// Stop lines of the game's set-up: a fixed number per site.
constexpr int kStopEndInsidePlacement = 107;
constexpr int kStopBadSideToMove = 166;
constexpr int kStopOtherFault = 167;

constexpr const char* kPieceLetters = " pnbrqk";  // by piece type, black case

bool Fail(FenError& error, FenFault fault, std::string message) {
  error.fault = fault;
  error.message = std::move(message);
  return false;
}

// A character as it can be shown inside a one-line message.
std::string Shown(char c) {
  if (c == '\0') return "end of text";
  if (c > ' ' && c < 127) return std::string(1, c);
  return "code " + std::to_string(static_cast<unsigned char>(c));
}

// A field as it can be shown inside a one-line message: other characters by their code.
std::string ShownField(const std::string& field) {
  std::string shown;
  for (char c : field) {
    if (c > ' ' && c < 127) {
      shown.push_back(c);
    } else {
      shown.push_back('<');
      shown.append(Shown(c));
      shown.push_back('>');
    }
  }
  return shown;
}

int PieceFromLetter(char c, bool& white) {
  white = c >= 'A' && c <= 'Z';
  char lower = white ? static_cast<char>(c - 'A' + 'a') : c;
  for (int type = Pawn; type <= King; ++type) {
    if (kPieceLetters[type] == lower) return type;
  }
  return Empty;
}

void PlaceMan(GameBoard& board, BoardSide& side, int type, int square) {
  Bitboard bit = Bitboard{1} << square;
  board.squares[square] = static_cast<uint8_t>(type);
  side.pieces |= bit;
  board.occupied |= bit;
  side.pieceSquareScore = static_cast<int16_t>(side.pieceSquareScore + gPieceSquareValue[side.colour][type][square]);
  if (type == King) {
    side.kingSquare = static_cast<uint8_t>(square);
  } else {
    side.byType[type - 1] |= bit;
    if (type != Pawn) side.material = static_cast<uint16_t>(side.material + gPieceValue[type]);
  }
  board.hashKey ^= gPieceHashCode[side.colour][type][square];
  if (type == Pawn) board.pawnHashKey ^= gPieceHashCode[side.colour][Pawn][square];
}

// One rank of the placement (0 = rank 1). During set-up side[0] holds White.
// `text` is left just after the last character consumed; kings are counted by colour.
bool SetupFromFENSub(int rank, const char*& text, GameBoard& board, int kings[2], FenError& error) {
  int file = 0;
  while (file < 8) {
    char c = *text;
    if (c == '\0') return Fail(error, FenFault::EndInsidePlacement, "SetupFromFENSub: bad fen");
    ++text;
    if (c == '/' || c == ' ') return true;  // the rest of the rank stays empty
    if (c == '0' || c == '9') return Fail(error, FenFault::BadDigit, "bad digit in placement: " + Shown(c));
    if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) {
        return Fail(error, FenFault::RankTooLong, "rank " + std::to_string(rank + 1) + " has more than eight squares");
      }
      continue;
    }
    bool white = false;
    int type = PieceFromLetter(c, white);
    if (type == Empty) return Fail(error, FenFault::BadPlacementCharacter, "bad placement character: " + Shown(c));
    PlaceMan(board, board.side[white ? 0 : 1], type, rank * 8 + file);
    if (type == King) ++kings[white ? White : Black];
    ++file;
  }
  // The rank is full: one more square on it would make it too long.
  char next = *text;
  bool white = false;
  if (next == '0' || next == '9') return Fail(error, FenFault::BadDigit, "bad digit in placement: " + Shown(next));
  if ((next >= '1' && next <= '8') || PieceFromLetter(next, white) != Empty) {
    return Fail(error, FenFault::RankTooLong, "rank " + std::to_string(rank + 1) + " has more than eight squares");
  }
  return true;
}

void SkipSpaces(const char*& text) {
  while (*text == ' ') ++text;
}

// The next space-separated field; empty at the end of the text.
std::string NextField(const char*& text) {
  SkipSpaces(text);
  const char* start = text;
  while (*text != '\0' && *text != ' ') ++text;
  return std::string(start, text);
}

// A decimal number of digits only, within [low, high].
bool ReadNumber(const std::string& field, int low, int high, int& value) {
  if (field.empty() || field.size() > 5) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

// Whether side[0] attacks the king of side[1], found with the attack tables.
bool MoverAttacksOtherKing(const GameBoard& board) {
  const BoardSide& mover = board.side[0];
  int square = board.side[1].kingSquare;
  if (mover.pawns & gPawnAttacks[board.side[1].colour][square]) return true;
  if (mover.knights & gKnightAttacks[square]) return true;
  if (gKingAttacks[square] & gBitOn[mover.kingSquare]) return true;
  if ((mover.bishops | mover.queens) & BishopAttacks(square, board.occupied)) return true;
  return ((mover.rooks | mover.queens) & RookAttacks(square, board.occupied)) != 0;
}

const char* ColourName(int colour) { return colour == White ? "White" : "Black"; }

bool CheckMen(const GameBoard& board, const int kings[2], FenError& error) {
  for (int colour : {White, Black}) {
    if (kings[colour] != 1) {
      return Fail(error, FenFault::BadKingCount,
                  std::string(ColourName(colour)) + " has " + std::to_string(kings[colour]) + " kings, not one");
    }
  }
  Bitboard pawns = board.side[0].pawns | board.side[1].pawns;
  Bitboard backRanks = gBitsForRank[0] | gBitsForRank[7];
  if (pawns & backRanks) {
    return Fail(error, FenFault::PawnOnBackRank,
                std::string("pawn on the first or last rank: ") + gSquareName[LowestSquare(pawns & backRanks)]);
  }
  for (const BoardSide& side : board.side) {
    if (PopCount(side.pieces) > 16) {
      return Fail(error, FenFault::TooManyMen, std::string(ColourName(side.colour)) + " has more than 16 men");
    }
    if (PopCount(side.pawns) > 8) {
      return Fail(error, FenFault::TooManyPawns, std::string(ColourName(side.colour)) + " has more than 8 pawns");
    }
  }
  if (MoverAttacksOtherKing(board)) {
    return Fail(error, FenFault::SideNotToMoveInCheck,
                std::string(ColourName(board.side[1].colour)) + " is in check but not to move");
  }
  return true;
}

// Rights whose king and rook are not at home cannot be used: drop them.
void DropImpossibleCastling(GameBoard& board) {
  for (BoardSide& side : board.side) {
    int home = side.colour == White ? E1 : E8;
    int kingRook = side.colour == White ? H1 : H8;
    int queenRook = side.colour == White ? A1 : A8;
    if (side.kingSquare != home) side.castling = 0;
    if (!(side.rooks & gBitOn[kingRook])) side.castling &= ~CastleKingSide;
    if (!(side.rooks & gBitOn[queenRook])) side.castling &= ~CastleQueenSide;
  }
}

// Keeps only a target a double step of the side that just moved can have left.
void DropImpossibleEnPassant(GameBoard& board) {
  int square = board.epSquare;
  if (square == NoSquare) return;
  bool whiteToMove = board.side[0].colour == White;
  int passed = whiteToMove ? 5 : 2;       // rank of the square passed over
  int forward = whiteToMove ? -8 : 8;     // from the target towards the pawn now there
  bool possible = RankOf(square) == passed && !(board.occupied & gBitOn[square]) &&
                  !(board.occupied & gBitOn[square - forward]) &&
                  (board.side[1].pawns & gBitOn[square + forward]);
  if (!possible) board.epSquare = NoSquare;
}

}  // namespace

bool ReadFEN(const char* text, GameBoard& board, FenError& error) {
  error = FenError();
  std::memset(&board, 0, sizeof board);
  board.side[0].colour = White;
  board.side[1].colour = Black;
  board.fullMoveNumber = 1;
  board.epSquare = NoSquare;
  if (text == nullptr) text = "";

  SkipSpaces(text);
  int kings[2] = {0, 0};
  for (int rank = 7; rank >= 0; --rank) {
    if (!SetupFromFENSub(rank, text, board, kings, error)) return false;
    if (rank > 0 && *text == '/') ++text;
  }
  for (int i = 0; i < 2 && *text == '/'; ++i) ++text;

  std::string sideField = NextField(text);
  if (sideField != "w" && sideField != "b") {
    char offending = sideField.empty() ? '\0' : sideField[0];
    if (offending == 'w' || offending == 'b') offending = sideField[1];
    error.sideCharacter = offending;
    return Fail(error, FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: " + Shown(offending));
  }

  // Any order; characters other than the four letters carry nothing.
  for (char c : NextField(text)) {
    if (c == 'K') board.side[0].castling |= CastleKingSide;
    if (c == 'Q') board.side[0].castling |= CastleQueenSide;
    if (c == 'k') board.side[1].castling |= CastleKingSide;
    if (c == 'q') board.side[1].castling |= CastleQueenSide;
  }
  if (sideField == "b") SwapSides(board);

  std::string epField = NextField(text);
  if (!epField.empty() && epField != "-") {
    if (epField.size() != 2 || epField[0] < 'a' || epField[0] > 'h' || epField[1] < '1' || epField[1] > '8') {
      return Fail(error, FenFault::BadEnPassantField, "bad en-passant field: " + ShownField(epField));
    }
    board.epSquare = static_cast<uint8_t>((epField[1] - '1') * 8 + (epField[0] - 'a'));
  }

  int value = 0;
  std::string clockField = NextField(text);
  if (!clockField.empty()) {
    if (!ReadNumber(clockField, 0, 999, value)) {
      return Fail(error, FenFault::BadHalfMoveClock, "bad half-move clock: " + ShownField(clockField));
    }
    board.halfMoveClock = static_cast<int16_t>(value);
  }
  std::string moveField = NextField(text);
  if (!moveField.empty()) {
    if (!ReadNumber(moveField, 0, 9999, value)) {
      return Fail(error, FenFault::BadFullMoveNumber, "bad full-move number: " + ShownField(moveField));
    }
    // Some tools write a full-move number of 0; the game's moves count from 1.
    board.fullMoveNumber = static_cast<int16_t>(value == 0 ? 1 : value);
  }

  if (!CheckMen(board, kings, error)) return false;
  DropImpossibleCastling(board);
  DropImpossibleEnPassant(board);
  // The rights already gone and a target a pawn can take enter the key as a
  // move would have put them in, so the position keys the same as when reached by moves.
  for (const BoardSide& side : board.side) {
    board.hashKey ^= CastlingKeyCodes(side.colour, ~side.castling & (CastleKingSide | CastleQueenSide));
  }
  board.hashKey ^= EnPassantKeyCode(board);
  return true;
}

void StopOnFenFault(const FenError& error) {
  int line = kStopOtherFault;
  if (error.fault == FenFault::EndInsidePlacement) line = kStopEndInsidePlacement;
  if (error.fault == FenFault::BadSideToMove) line = kStopBadSideToMove;
  FatalStop(error.message.c_str(), line);
}

int16_t SetupFromFEN(const char* text, GameBoard& board) {
  FenError error;
  if (!ReadFEN(text, board, error)) StopOnFenFault(error);
  return board.halfMoveClock;
}

std::string FENFromBoard(const GameBoard& board) {
  const BoardSide& white = board.side[0].colour == White ? board.side[0] : board.side[1];
  const BoardSide& black = board.side[0].colour == White ? board.side[1] : board.side[0];
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      int square = rank * 8 + file;
      int type = board.squares[square];
      if (type == Empty || type > King) {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      char letter = kPieceLetters[type];
      if (white.pieces & gBitOn[square]) letter = static_cast<char>(letter - 'a' + 'A');
      fen += letter;
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  fen += board.side[0].colour == White ? " w " : " b ";
  size_t castlingStart = fen.size();
  if (white.castling & CastleKingSide) fen += 'K';
  if (white.castling & CastleQueenSide) fen += 'Q';
  if (black.castling & CastleKingSide) fen += 'k';
  if (black.castling & CastleQueenSide) fen += 'q';
  if (fen.size() == castlingStart) fen += '-';
  fen += ' ';
  fen += board.epSquare < NoSquare ? gSquareName[board.epSquare] : "-";
  fen += ' ';
  fen += std::to_string(board.halfMoveClock);
  fen += ' ';
  fen += std::to_string(board.fullMoveNumber);
  return fen;
}

int SetupHistoryFromFEN(const char* text, GameBoard* history, int capacity, FenError& error) {
  if (capacity < 1) {
    Fail(error, FenFault::BadHalfMoveClock, "no room for the position");
    return -1;
  }
  if (!ReadFEN(text, history[0], error)) return -1;
  int count = history[0].halfMoveClock;
  if (count + 1 > capacity) {
    Fail(error, FenFault::BadHalfMoveClock,
         "half-move clock " + std::to_string(count) + " needs more than " + std::to_string(capacity) + " records");
    return -1;
  }
  // Placeholders whose zero keys never match a repetition, one per ply of the clock.
  for (int i = 0; i < count; ++i) {
    history[i + 1] = history[i];
    history[i + 1].parent = &history[i];
    history[i].hashKey = 0;
    history[i + 1].halfMoveClock = static_cast<int16_t>(i + 1);
  }
  return count;
}
