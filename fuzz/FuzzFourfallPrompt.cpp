// Lines typed at the fourfall prompt. Most inputs ask GetHumanMove against a
// position of random drops chosen by the first bytes and keep the game going
// with random replies; some play the real turn loop, the computer answering
// at full depth.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Board.h"
#include "Console.h"
#include "FuzzCheck.h"
#include "Game.h"
#include "Interface.h"

namespace {


// A random legal drop for `mover` that does not complete four, or '?' when none.
uint8_t RandomQuietDrop(CellSet mover, CellSet other, FuzzRandom& random) {
  uint8_t cells[kColumns];
  int count = 0;
  for (int column = 0; column < kColumns; ++column) {
    const uint8_t cell = GetMoveForColumn(mover | other, column);
    if (cell < kFullColumnMarker && !HasConnectedFour(mover | CellBit(cell))) cells[count++] = cell;
  }
  return count == 0 ? kNoMove : cells[FuzzRandomBelow(random, count)];
}

void CheckPrompts(const std::string& output, const std::string& input, bool endedByInput) {
  if (!endedByInput) return;
  const int prompts = CountOccurrences(output, "Column (1 to 7) in which to drop: ");
  FUZZ_REQUIRE(prompts == CountLines(input) + 1,
               std::to_string(prompts) + " prompts for " + std::to_string(CountLines(input)) + " lines");
}

// The empty board without the game's hash-table clearing, which the prompt never reads.
void EmptyBoard(FourfallGame& game) {
  static bool tablesReady = false;
  if (!tablesReady) {
    InitReadOnlyGlobals();
    InitHashCodes();
    tablesReady = true;
  }
  game = FourfallGame{0, 0, 0, kNoMove, 0};
}

// Up to `drops` random drops, the players taking turns, none completing four.
void DropRandomly(FourfallGame& game, int drops, FuzzRandom& random) {
  for (int i = 0; i < drops; ++i) {
    CellSet& mover = i % 2 == 0 ? game.human : game.computer;
    const CellSet other = i % 2 == 0 ? game.computer : game.human;
    const uint8_t cell = RandomQuietDrop(mover, other, random);
    if (cell == kNoMove) break;
    MakeMove(mover, game.key, cell);
  }
}

void PromptAgainstRandomPositions(uint64_t seed, int drops, const std::string& input) {
  FourfallGame game;
  EmptyBoard(game);
  FuzzRandom random{seed};
  DropRandomly(game, drops, random);
  ConsoleRedirectForTest(input);
  bool endedByInput = false;
  for (;;) {
    uint8_t move = 0;
    const CellSet before = game.human | game.computer;
    const int result = GetHumanMove(game.human, game.computer, move);
    if (result == kHumanEndOfInput) {
      FUZZ_REQUIRE(move == kNoMove, "end of input with a move");
      endedByInput = true;
      break;
    }
    if (move == kNoMove) {
      FUZZ_REQUIRE(result == 0 && IsDrawn(game.human, game.computer), "no move on a board with room");
      break;
    }
    FUZZ_REQUIRE((LandingCells(before) & CellBit(move)) != 0, "cell " + std::to_string(move) + " is no landing cell");
    const bool wins = HasConnectedFour(game.human | CellBit(move));
    FUZZ_REQUIRE(result == (wins ? 999 : 0), "result " + std::to_string(result));
    MakeMove(game.human, game.key, move);
    if (wins) break;
    const uint8_t reply = RandomQuietDrop(game.computer, game.human, random);
    if (reply == kNoMove) {
      // The reply would win or there is no room: start again from the empty board.
      EmptyBoard(game);
      continue;
    }
    MakeMove(game.computer, game.key, reply);
  }
  const std::string output = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  CheckPrompts(output, input, endedByInput);
}

// The real turn loop, the computer searching at full depth. From the empty board
// its first answers take long, so most games start after `drops` random drops.
void PlayGame(uint64_t seed, int drops, std::string input) {
  FourfallGame game;
  StartFourfallGame(game);
  FuzzRandom random{seed};
  DropRandomly(game, drops, random);
  ConsoleRedirectForTest(input);
  if (drops == 0) {
    FUZZ_REQUIRE(PlayFourfall() == 0, "exit status");
  } else {
    PlayTurns(game);
  }
  const std::string output = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  const bool result = output.find("Player X wins the game\n") != std::string::npos ||
                      output.find("Player O wins the game\n") != std::string::npos ||
                      output.find("Drawn\n") != std::string::npos;
  CheckPrompts(output, input, !result);
  if (std::getenv("QUENLARK_FUZZ_SHOW") != nullptr) std::fwrite(output.data(), 1, output.size(), stderr);
}

}  // namespace

// The first byte chooses: 0 plays the program from the empty board (only the
// input's first line is used: each answer there takes about a second, so
// within one process only every 64th such input does it, the first always,
// and the others play from a crowded board); one in eight plays the turn loop
// from a crowded board; the rest ask the prompt alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int sEmptyBoardGames = 0;
  const int choice = static_cast<int>(FuzzTakeBytes(data, size, 1));
  const uint64_t seed = FuzzTakeBytes(data, size, 4);
  std::string input(reinterpret_cast<const char*>(data), size);
  if (choice == 0 && sEmptyBoardGames++ % 64 == 0) {
    const size_t lineEnd = input.find('\n');
    if (lineEnd != std::string::npos) input.resize(lineEnd + 1);
    PlayGame(seed, 0, input);
  } else if ((choice & 7) == 0) {
    PlayGame(seed, 26 + (choice >> 3) % 12, input);
  } else {
    PromptAgainstRandomPositions(seed, choice >> 3, input);
  }
  return 0;
}
