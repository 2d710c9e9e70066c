/*
 * Plays repeatable random chess games for fuzzing. A position is read into the first slot of an
 * array, then each step lists the legal moves, picks one with the seeded generator and writes the
 * resulting position into the next slot.
 */
#include "ChessGames.h"

#include "Fen.h"
#include "FuzzCheck.h"
#include "Legal.h"
#include "MakeMove.h"

const char* const kFuzzSpecialPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    // Bishop and b-pawn can both take on c6; with check, without, for Black too.
    "4k3/8/2n5/1P6/8/5B2/8/4K3 w - - 0 1",
    "4k3/3p4/2r5/1P6/8/5B2/8/4K3 w - - 0 1",
    "4k3/8/8/5b2/8/1p6/2N5/4K3 b - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    // Promotions with and without capture, en passant, a crowded board.
    "1n2k3/P1P5/8/8/8/8/5ppp/4K1N1 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};
const int kFuzzSpecialPositionCount = sizeof kFuzzSpecialPositions / sizeof kFuzzSpecialPositions[0];

int PlayRandomGame(const char* fen, uint64_t seed, int plies, GameBoard* history, int capacity) {
  FenError error;
  FUZZ_REQUIRE(ReadFEN(fen, history[0], error), std::string("fixed position refused: ") + fen);
  FuzzRandom random{seed};
  int current = 0;
  Move moves[kMaxMoves];
  // Each step writes one slot ahead, so with a capacity of 600 the last position lands at index
  // 599 at most, whatever number of plies was asked for.
  while (current < plies && current + 1 < capacity) {
    const int count = LegalMoves(history[current], moves);
    if (count == 0) break;
    const Move move = moves[FuzzRandomBelow(random, count)];
    FUZZ_REQUIRE(MakeChild(history[current], move, history[current + 1]), "a listed move was refused");
    ++current;
  }
  return current;
}
