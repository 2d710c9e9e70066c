/*
 * Plays seeded random games, each as a chain of boards in one array, and hands every position to
 * the visitor before the next move is made. Games take the start positions in turn and end at the
 * ply limit or when no legal move is left. The coverage counters are added to and never reset, so
 * several calls can share one struct.
 */
#include "NetworkGames.h"

#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "TestPositions.h"

namespace {

// The last start has an en passant capture ready at once, on d6.
const char* const kStarts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p5pp/8/1pPpPp2/1PpPpP2/8/P5PP/R3K2R w KQkq - 0 1",
    "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq - 0 1",
    "n1r3k1/PP1P4/8/3pP3/8/8/pp1p4/N1R3K1 w - d6 0 1",
};

}  // namespace

void PlayRandomGames(uint32_t seed, int games, bool nullMoves, GameCoverage& coverage,
                     const std::function<void(const GameBoard&, int ply)>& visit) {
  constexpr int kMaxPlies = 120;
  std::mt19937 random(seed);
  std::vector<GameBoard> game(kMaxPlies + 1);  // never reallocated: the parent links point into it
  Move moves[kMaxMoves];
  for (int g = 0; g < games; ++g) {
    const int start = g % static_cast<int>(sizeof kStarts / sizeof kStarts[0]);
    game[0] = BoardFromFEN(kStarts[start]);
    game[0].parent = nullptr;
    Bitboard promoted = 0;  // squares of men that were pawns once
    for (int ply = 0;; ++ply) {
      const GameBoard& board = game[ply];
      ++coverage.positions;
      visit(board, ply);
      // Tested after the visit, so a full game shows 121 positions, ply 0 to 120, and fills the
      // array exactly.
      if (ply == kMaxPlies) break;
      const int count = LegalMoves(board, moves);
      if (count == 0) break;
      // The number is drawn only with null moves on and past ply 0, so one seed plays different
      // games with and without them.
      if (nullMoves && ply > 0 && random() % 8 == 0 && !KingInCheck(board)) {
        MakeNullMove(board, game[ply + 1]);
        ++coverage.nullMoves;
        continue;
      }
      // Captures and promotions are favoured, so that promoted men get taken.
      Move move = moves[random() % count];
      for (int tries = 0; tries < 3; ++tries) {
        if (board.squares[move.to] != Empty || move.promotion != 0) break;
        move = moves[random() % count];
      }
      const int mover = board.squares[move.from];
      if (mover == King && (move.to - move.from == 2)) ++coverage.kingSide;
      if (mover == King && (move.from - move.to == 2)) ++coverage.queenSide;
      if (mover == Pawn && board.squares[move.to] == Empty && FileOf(move.from) != FileOf(move.to)) {
        ++coverage.enPassant;
      }
      if (move.promotion) ++coverage.promotions;
      const Bitboard to = Bitboard{1} << move.to, from = Bitboard{1} << move.from;
      // The taken man is counted and cleared before the mover's mark is carried over; otherwise a
      // promoted man taking another would lose its own mark.
      if (promoted & to) ++coverage.promotedTaken;
      promoted &= ~to;
      if (promoted & from) promoted = (promoted & ~from) | to;
      if (move.promotion) promoted |= to;
      if (!MakeChild(board, move, game[ply + 1])) break;  // cannot happen: the moves are legal
    }
  }
}
