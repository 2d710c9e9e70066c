// FEN text to the checking reader (castling fields of any start, X-FEN and
// Shredder-FEN, included). A refused text must come back with a fault
// and a one-line message; an accepted position must satisfy every record
// invariant, survive writing and reading back, have exactly the legal moves of
// the plain reference model (also one ply further down, where every child
// keys as its own FEN sets it up), count the same in the engine's own perft,
// and evaluate without touching the record.
#include <cstring>
#include <string>

#include "Castling.h"
#include "ChessReference.h"
#include "Evaluate.h"
#include "Exchange.h"
#include "Fen.h"
#include "FuzzCheck.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "Perft.h"
#include "San.h"

namespace {

constexpr int kFullWindow = 32000;

bool SameRecordBytes(const GameBoard& a, const GameBoard& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckEvaluate(const GameBoard& board, int alpha, int beta) {
  GameBoard copy = board;
  const int score = Evaluate(copy, alpha, beta);
  FUZZ_REQUIRE(SameRecordBytes(copy, board), "Evaluate changed the record of " + BoardText(board));
  FUZZ_REQUIRE(score > -kFullWindow && score < kFullWindow, "score " + std::to_string(score) + " for " + BoardText(board));
  if (alpha == -kFullWindow && beta == kFullWindow) {
    GameBoard again = board;
    FUZZ_REQUIRE(Evaluate(again, alpha, beta) == score, "two evaluations differ for " + BoardText(board));
  }
}

// Written back and read again, the position is the same record.
void CheckRoundTrip(const GameBoard& board) {
  const std::string fen = FENFromBoard(board);
  GameBoard again;
  FenError error;
  FUZZ_REQUIRE(ReadFEN(fen.c_str(), again, error), "the written FEN \"" + fen + "\" is refused: " + error.message);
  FUZZ_REQUIRE(SameRecordBytes(again, board), "the written FEN \"" + fen + "\" reads back as another record");
}

// Children one ply down: records, clocks, legality, and the next ply's moves.
uint64_t CheckChildren(const GameBoard& board, int legalCount) {
  Move pseudo[kMaxMoves];
  const int n = GeneratePseudoLegalMoves(board, pseudo);
  int accepted = 0;
  uint64_t leaves = 0;
  GameBoard child;
  for (int i = 0; i < n; ++i) {
    if (!MakeChild(board, pseudo[i], child)) continue;
    ++accepted;
    const std::string at = "after " + MoveText(pseudo[i]) + " in " + BoardText(board);
    FUZZ_REQUIRE(child.parent == &board, at);
    CheckBoardRecord(child, board, true, at.c_str());
    // The side that moved is not left in check; the clocks step as the rules say.
    SwapSides(child);
    FUZZ_REQUIRE(!ReferenceAttackedByOpponent(child, child.side[0].kingSquare), at + ": mover left in check");
    SwapSides(child);
    const bool blackMoved = board.side[0].colour == Black;
    FUZZ_REQUIRE(child.fullMoveNumber == board.fullMoveNumber + (blackMoved ? 1 : 0), at + ": full-move number");
    const bool resets = board.squares[pseudo[i].from] == Pawn || board.squares[pseudo[i].to] != Empty ||
                        (board.squares[pseudo[i].from] == King &&
                         (pseudo[i].to == pseudo[i].from + 2 || pseudo[i].to + 2 == pseudo[i].from));
    FUZZ_REQUIRE(child.halfMoveClock == (resets ? 0 : board.halfMoveClock + 1), at + ": half-move clock");
    // A key is a function of the position alone: the child set up from its own FEN keys alike.
    if (child.halfMoveClock <= 999 && child.fullMoveNumber <= 9999) {
      const std::string fen = FENFromBoard(child);
      GameBoard setUp;
      FenError error;
      // The set-up takes the child's castling layout; the parent's other moves need the game's.
      const CastlingLayout layout = gCastling;
      FUZZ_REQUIRE(ReadFEN(fen.c_str(), setUp, error), at + ": its FEN " + fen + " is refused: " + error.message);
      FUZZ_REQUIRE(setUp.hashKey == child.hashKey, at + ": set up from " + fen + " it keys otherwise");
      gCastling = layout;
    }

    Move next[kMaxMoves], reference[kMaxMoves];
    const int count = LegalMoves(child, next);
    const int expected = ReferenceLegalMoves(child, reference);
    CheckSameMoveSets(next, count, reference, expected, child, "LegalMoves against the reference one ply down");
    leaves += static_cast<uint64_t>(count);
    CheckEvaluate(child, -kFullWindow, kFullWindow);
  }
  FUZZ_REQUIRE(accepted == legalCount, "MakeChild accepts " + std::to_string(accepted) + " moves, LegalMoves lists " +
                                           std::to_string(legalCount) + " in " + BoardText(board));
  return leaves;
}

void CheckExchanges(const GameBoard& board, const Move* legal, int count) {
  for (int i = 0; i < count; ++i) {
    if (board.squares[legal[i].to] == Empty) continue;
    (void)IsSEELoss_NoXrays(0, legal[i], board);
    const int gain = SEEGain_WithXrays(legal[i], board);
    FUZZ_REQUIRE(gain > -1000 && gain < 1000, "exchange gain " + std::to_string(gain) + " of " +
                                                  MoveText(legal[i]) + " in " + BoardText(board));
  }
}

// Each move's SAN reads back as that move (letter case respected), and no two moves share a SAN.
void CheckNotation(const GameBoard& board, const Move* legal, int count, uint64_t pick) {
  std::string texts[kMaxMoves];
  for (int i = 0; i < count; ++i) {
    texts[i] = MoveToString(legal[i], board);
    FUZZ_REQUIRE(!texts[i].empty() && texts[i].size() <= 15, "SAN \"" + texts[i] + "\" of " + MoveText(legal[i]));
    for (int j = 0; j < i; ++j) {
      FUZZ_REQUIRE(texts[i] != texts[j], "two moves written " + texts[i] + " in " + BoardText(board));
    }
  }
  // Reading is quadratic; a few moves chosen by the input are enough.
  for (int k = 0; k < 4 && count > 0; ++k) {
    const int i = static_cast<int>((pick >> (8 * k)) % static_cast<uint64_t>(count));
    // As the prompt passes it: without trailing check marks and without "=".
    std::string typed;
    for (char c : texts[i]) {
      if (c != '=') typed.push_back(c);
    }
    while (!typed.empty() && typed.back() == '+') typed.pop_back();
    const Move read = MoveFromSANString(typed.c_str(), board, true);
    FUZZ_REQUIRE(SameMove(read, legal[i]), "SAN " + texts[i] + " reads back as " + MoveText(read) + " in " +
                                               BoardText(board));
    const Move loose = MoveFromSANString(typed.c_str(), board, false);
    FUZZ_REQUIRE(loose.from != NoSquare, "SAN " + texts[i] + " not found ignoring case in " + BoardText(board));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitChess();
  const std::string text(reinterpret_cast<const char*>(data), size);
  GameBoard board;
  FenError error;
  if (!ReadFEN(text.c_str(), board, error)) {
    FUZZ_REQUIRE(error.fault != FenFault::None, "refused without a fault");
    FUZZ_REQUIRE(!error.message.empty() && error.message.find('\n') == std::string::npos,
                 "message \"" + error.message + "\"");
    return 0;
  }
  FUZZ_REQUIRE(error.fault == FenFault::None, "accepted with fault message " + error.message);
  FUZZ_REQUIRE(board.parent == nullptr, "a set-up position has no parent");
  CheckBoardRecord(board, board, false, "set up");
  GameBoard swapped = board;
  SwapSides(swapped);
  FUZZ_REQUIRE(!ReferenceAttackedByOpponent(swapped, swapped.side[0].kingSquare),
               "the side not to move is in check in " + BoardText(board));
  CheckRoundTrip(board);
  FUZZ_REQUIRE(KingInCheck(board) == ReferenceAttackedByOpponent(board, board.side[0].kingSquare),
               "KingInCheck disagrees with the reference in " + BoardText(board));

  Move legal[kMaxMoves], reference[kMaxMoves];
  const int count = LegalMoves(board, legal);
  const int expected = ReferenceLegalMoves(board, reference);
  CheckSameMoveSets(legal, count, reference, expected, board, "LegalMoves against the reference");
  for (int i = 0; i < count; ++i) {
    FUZZ_REQUIRE(IsValidLegalMove(board, legal[i]) == 1, MoveText(legal[i]) + " not valid in " + BoardText(board));
  }
  // Promotion bytes that do not belong to the move are refused.
  for (int i = 0; i < count; ++i) {
    Move other = legal[i];
    other.promotion = legal[i].promotion == 0 ? Queen : 0;
    bool listed = false;
    for (int j = 0; j < count; ++j) listed = listed || SameMove(legal[j], other);
    FUZZ_REQUIRE(listed || IsValidLegalMove(board, other) == 0,
                 MoveText(other) + " accepted although not legal in " + BoardText(board));
  }

  const uint64_t leaves = CheckChildren(board, count);
  FUZZ_REQUIRE(PerftCount(board, 1) == static_cast<uint64_t>(count), "perft 1 in " + BoardText(board));
  FUZZ_REQUIRE(PerftCount(board, 2) == leaves, "perft 2 is " + std::to_string(PerftCount(board, 2)) + ", children give " +
                                                   std::to_string(leaves) + " in " + BoardText(board));
  CheckEvaluate(board, -kFullWindow, kFullWindow);
  CheckEvaluate(board, -50, 50);
  CheckExchanges(board, legal, count);
  uint64_t pick = 0;
  for (size_t i = 0; i < size; ++i) pick = pick * 131 + data[i];
  CheckNotation(board, legal, count, pick);
  return 0;
}
