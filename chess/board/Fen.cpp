#include "Fen.h"

#include <cstring>

#include "AttackTables.h"
#include "Castling.h"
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

std::string RightName(int colour, const char* kingSideOrQueenSide) {
  return std::string("no ") + (colour == White ? "white" : "black") + " rook on the " + kingSideOrQueenSide +
         " side of the king";
}

// Reads the castling field: KQkq (the outermost rook on that side of the
// king) and the rook's file letter (HAha; X-FEN's letter where KQkq would name
// another rook), in any order. What cannot be castling is dropped, each with
// a note when `notes` is given: a right whose king is off its first rank or
// whose rook is not there, a second right on one side of a king, anything
// else. The rights go into the records, the rooks' squares into gCastling.
void ReadCastlingField(const std::string& field, GameBoard& board, std::vector<std::string>* notes) {
  uint8_t rookSquare[2][2] = {{NoSquare, NoSquare}, {NoSquare, NoSquare}};
  uint8_t kingSquare[2] = {E8, E1};
  bool fileLetters = false, sideLetters = false;
  for (BoardSide& side : board.side) {
    side.castling = 0;
    kingSquare[side.colour] = side.kingSquare;
  }
  auto drop = [&](std::string why) {
    if (notes != nullptr) notes->push_back(std::move(why));
  };
  if (field == "-") {
    SetCastlingLayout(rookSquare, kingSquare, false);
    return;
  }
  for (char c : field) {
    const bool white = c >= 'A' && c <= 'Z';
    const char lower = white ? static_cast<char>(c - 'A' + 'a') : c;
    const bool isSide = lower == 'k' || lower == 'q';
    if (!isSide && (lower < 'a' || lower > 'h')) {
      drop(std::string("castling field: ") + Shown(c) + " is not a castling letter; dropped");
      continue;
    }
    const int colour = white ? White : Black;
    BoardSide& side = board.side[0].colour == colour ? board.side[0] : board.side[1];
    const std::string right = std::string("castling right ") + c + " dropped: ";
    const int king = side.kingSquare;
    const int backRank = white ? 0 : 7;
    if (RankOf(king) != backRank) {
      drop(right + "the " + (white ? "white" : "black") + " king is not on its first rank");
      continue;
    }
    const Bitboard homeRooks = side.rooks & gBitsForRank[backRank];
    int rook;
    if (isSide) {
      sideLetters = true;
      const Bitboard beyond = lower == 'k' ? homeRooks & ~((Bitboard{2} << king) - 1) : homeRooks & ((Bitboard{1} << king) - 1);
      if (beyond == 0) {
        drop(right + RightName(colour, lower == 'k' ? "king's" : "queen's"));
        continue;
      }
      rook = lower == 'k' ? HighestSquare(beyond) : LowestSquare(beyond);
    } else {
      fileLetters = true;
      rook = backRank * 8 + (lower - 'a');
      if (!(homeRooks & gBitOn[rook])) {
        drop(right + "no " + (white ? "white" : "black") + " rook on " + gSquareName[rook]);
        continue;
      }
    }
    const int which = rook > king ? kKingSide : kQueenSide;
    if (rookSquare[colour][which] == rook) continue;  // the same right twice
    if (rookSquare[colour][which] != NoSquare) {
      drop(right + (white ? "White" : "Black") + " already castles on the " +
           (which == kKingSide ? "king's" : "queen's") + " side");
      continue;
    }
    rookSquare[colour][which] = static_cast<uint8_t>(rook);
    side.castling |= CastlingBit(which);
  }
  SetCastlingLayout(rookSquare, kingSquare, fileLetters && !sideLetters);
}

// The castling field as it was read: file letters (HAha) or KQkq with a
// file letter where KQkq would name another rook.
std::string CastlingFieldText(const GameBoard& board) {
  std::string field;
  for (int colour : {White, Black}) {
    const BoardSide& side = board.side[0].colour == colour ? board.side[0] : board.side[1];
    const int backRank = colour == White ? 0 : 7;
    const Bitboard homeRooks = side.rooks & gBitsForRank[backRank];
    for (int which = kKingSide; which <= kQueenSide; ++which) {
      if (!(side.castling & CastlingBit(which))) continue;
      const int rook = gCastling.rookSquare[colour][which];
      const Bitboard outside = which == kKingSide ? homeRooks & ~((Bitboard{2} << rook) - 1)
                                                  : homeRooks & ((Bitboard{1} << rook) - 1);
      char letter;
      if (gCastling.shredder || outside != 0) {
        letter = static_cast<char>('a' + FileOf(rook));
      } else {
        letter = which == kKingSide ? 'k' : 'q';
      }
      field += colour == White ? static_cast<char>(letter - 'a' + 'A') : letter;
    }
  }
  return field.empty() ? "-" : field;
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

bool ReadFEN(const char* text, GameBoard& board, FenError& error, std::vector<std::string>* notes) {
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

  const std::string castlingField = NextField(text);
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
  ReadCastlingField(castlingField, board, notes);
  DropImpossibleEnPassant(board);
  // The rights and a target a pawn can take enter the key as a move would
  // have put them in, so the position keys the same as when reached by moves.
  board.hashKey ^= AllCornerCastlingCodes();
  for (const BoardSide& side : board.side) board.hashKey ^= CastlingRightCodes(side.colour, side.castling);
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

std::string FENPlacement(const char letters[64]) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char letter = letters[rank * 8 + file];
      if (letter == 0) {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += letter;
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  return fen;
}

std::string FENFromBoard(const GameBoard& board) {
  const BoardSide& white = board.side[0].colour == White ? board.side[0] : board.side[1];
  char letters[64];
  for (int square = 0; square < 64; ++square) {
    const int type = board.squares[square];
    if (type == Empty || type > King) {
      letters[square] = 0;
      continue;
    }
    char letter = kPieceLetters[type];
    if (white.pieces & gBitOn[square]) letter = static_cast<char>(letter - 'a' + 'A');
    letters[square] = letter;
  }
  std::string fen = FENPlacement(letters);
  fen += board.side[0].colour == White ? " w " : " b ";
  fen += CastlingFieldText(board);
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
