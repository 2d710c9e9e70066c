// Lines typed at the chess prompt. The first bytes choose a position (a random
// game from the start or from a fixed position that reaches the bishop/pawn
// question); the rest is what the human types, line by line. The game loop's
// part is played here: every move handed back must be legal and is made, the
// board drawn, and the next call gets the new position, until the input ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChessGames.h"
#include "ChessReference.h"
#include "Console.h"
#include "Display.h"
#include "FuzzCheck.h"
#include "HumanMove.h"
#include "Legal.h"
#include "MakeMove.h"
#include "Settings.h"

namespace {

GameBoard sHistory[kFuzzHistorySize];


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitChess();
  const int choice = static_cast<int>(FuzzTakeBytes(data, size, 1));
  const uint64_t seed = FuzzTakeBytes(data, size, 4);
  const int plies = static_cast<int>(FuzzTakeBytes(data, size, 1));
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Mostly random games from the start; every fourth input starts from a fixed position.
  const char* fen = kFuzzSpecialPositions[(choice & 3) == 0 ? (choice >> 2) % kFuzzSpecialPositionCount : 0];
  int current = PlayRandomGame(fen, seed, (choice & 3) == 0 ? plies % 8 : plies, sHistory, kFuzzHistorySize);

  gLevel = 15;
  gPlayMode = 1;
  ConsoleRedirectForTest(input);
  std::string output;
  HumanInput result = HumanInput::Move;
  Move legal[kMaxMoves];
  for (;;) {
    const GameBoard& board = sHistory[current];
    const int count = LegalMoves(board, legal);
    if (count == 0 || current + 1 >= kFuzzHistorySize) break;  // the game would be over
    Move move = kNoMove;
    result = GetHumanMove(board, move);
    output += ConsoleTakeOutput();
    FUZZ_REQUIRE(gLevel >= 0 && gLevel <= 24, "level " + std::to_string(gLevel));
    FUZZ_REQUIRE(gPlayMode == 1 || gPlayMode == 2, "play mode " + std::to_string(gPlayMode));
    if (result == HumanInput::EndOfInput || result == HumanInput::Quit) break;
    if (result == HumanInput::Swap) {
      FUZZ_REQUIRE(move.from == NoSquare, "a swap hands back a move");
      continue;
    }
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || SameMove(legal[i], move);
    FUZZ_REQUIRE(listed && IsValidLegalMove(board, move) == 1,
                 "GetHumanMove returned " + MoveText(move) + ", not legal in " + BoardText(board));
    FUZZ_REQUIRE(MakeChild(board, move, sHistory[current + 1]), "the returned move was refused");
    DisplayBoard(sHistory[current + 1], gPlayMode, move.from, move.to);
    output += ConsoleTakeOutput();
    ++current;
  }
  ConsoleRestoreStandardStreams();
  // QUENLARK_FUZZ_SHOW=1 shows what the prompt printed, for looking at one input.
  if (std::getenv("QUENLARK_FUZZ_SHOW") != nullptr) std::fwrite(output.data(), 1, output.size(), stderr);

  // One prompt per line read, and one more that met the end of the input.
  if (result == HumanInput::EndOfInput) {
    const int prompts = CountOccurrences(output, "Enter move or command: ") +
                        CountOccurrences(output, "Enter move again (case sensitive): ");
    FUZZ_REQUIRE(prompts == CountLines(input) + 1, std::to_string(prompts) + " prompts for " +
                                                       std::to_string(CountLines(input)) + " lines");
    FUZZ_REQUIRE(!output.empty() && output.back() == '\n', "end of input leaves the line open");
  }
  return 0;
}
