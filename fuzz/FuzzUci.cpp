// Protocol lines of quenlark-uci. The input is a session: its lines reach the
// engine through the same reader the program uses (a pipe holding the whole
// input, so its end is the end of the input), and the command loop is the
// program's own: next line, HandleUciCommand, until the input ends or a quit.
// The whole session is queued before the first command runs, so every search
// meets the lines behind it: an isready answered at once, a stop or
// ponderhit before or behind the next go, a quit that ends everything.
// After every command the replies are checked: whole lines of the kinds that
// command sends, one bestmove per go (none for go perft) and a legal one
// (0000 only without a legal move) with a legal reply to ponder on, principal
// variations and current moves that are legal, no rate over no time, "d"
// listing exactly the legal moves. At the end one readyok has come for every
// isready before the first quit.
//
// The Threads option is read and kept as in the program, but the fuzz build
// searches on the main thread alone (a fuzzed run must be the same every
// time); the threaded search has its own suite under ThreadSanitizer. The
// fuzz build also caps every search at a small depth without waiting for a
// stop or a ponderhit, and every perft at a small depth.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChessReference.h"
#include "CommandInput.h"
#include "CommandLoop.h"
#include "Console.h"
#include "EngineOptions.h"
#include "FuzzCheck.h"
#include "GamePosition.h"
#include "Legal.h"
#include "MakeMove.h"
#include "SearchRun.h"
#include "TranspositionTable.h"

namespace {

constexpr int kFuzzHashMebibytes = 1;
constexpr size_t kMaxSessionBytes = 60000;  // below a pipe's buffer, so one write never blocks

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The session as the engine gets it: whole lines, no more than the pipe holds.
std::string PrepareSession(const std::string& input) {
  std::string session;
  for (const std::string& line : SplitLines(input)) {
    if (session.size() + line.size() + 1 > kMaxSessionBytes) break;
    session += line;
    session += '\n';
  }
  return session;
}

std::string_view FirstWord(const std::string& line) {
  const std::vector<std::string_view> words = SplitWords(line);
  return words.empty() ? std::string_view() : words[0];
}

// The isready lines the engine must answer: every one before the first quit.
int IsreadyLinesBeforeQuit(const std::string& session) {
  int count = 0;
  for (const std::string& line : SplitLines(session)) {
    const std::string_view command = FirstWord(line);
    if (command == "quit") break;
    if (command == "isready") ++count;
  }
  return count;
}

bool FindReferenceMove(const GameBoard& board, std::string_view word, Move& move) {
  Move wanted;
  if (!ParseLANShape(word, wanted)) return false;
  Move legal[kMaxMoves];
  const int count = ReferenceLegalMoves(board, legal);
  for (int i = 0; i < count; ++i) {
    if (SameMove(legal[i], wanted)) {
      move = legal[i];
      return true;
    }
  }
  return false;
}

void CheckPrincipalVariation(const GameBoard& root, const std::string& line) {
  const size_t at = line.find(" pv ");
  if (at == std::string::npos) return;
  GameBoard boards[2];
  const GameBoard* board = &root;
  int i = 0;
  for (std::string_view word : SplitWords(std::string_view(line).substr(at + 4))) {
    Move move;
    FUZZ_REQUIRE(FindReferenceMove(*board, word, move),
                 "pv move " + std::string(word) + " is not legal in " + BoardText(*board) + ": " + line);
    FUZZ_REQUIRE(MakeChild(*board, move, boards[i & 1]), "a legal pv move was refused");
    board = &boards[i & 1];
    ++i;
  }
  FUZZ_REQUIRE(i > 0, "an empty pv: " + line);
}

bool IsPerftLine(const std::string& line) {
  const size_t colon = line.find(": ");
  Move move;
  return colon != std::string::npos && ParseLANShape(std::string_view(line).substr(0, colon), move) &&
         line.size() > colon + 2 && line.find_first_not_of("0123456789", colon + 2) == std::string::npos;
}

bool IsBoardLine(const std::string& line) {
  if (line == "   a b c d e f g h") return true;
  if (line.size() != 21 || line[0] < '1' || line[0] > '8' || line[20] != line[0]) return false;
  for (int file = 0; file < 8; ++file) {
    if (std::string(".pnbrqkPNBRQK").find(line[3 + 2 * file]) == std::string::npos) return false;
  }
  return true;
}

// Checks the replies to one command; returns the readyok lines among them.
int CheckReplies(const std::string& command, const std::string& output, const GameBoard& position) {
  FUZZ_REQUIRE(output.empty() || output.back() == '\n', "a reply ends inside a line");
  const std::vector<std::string> lines = SplitLines(output);
  const std::vector<std::string_view> words = SplitWords(command);
  const std::string_view first = words.empty() ? std::string_view() : words[0];
  const bool isPerft = first == "go" && words.size() >= 2 && words[1] == "perft";
  const bool isGo = first == "go" && !isPerft;
  int bestMoves = 0;
  int readyoks = 0;
  for (const std::string& line : lines) {
    bool known = StartsWith(line, "info ") || line == "readyok";
    if (first == "uci") known = known || StartsWith(line, "id ") || StartsWith(line, "option name ") || line == "uciok";
    if (isGo) known = known || StartsWith(line, "bestmove ");
    if (isPerft) known = known || IsPerftLine(line) || StartsWith(line, "nodes ");
    if (first == "d") {
      known = known || IsBoardLine(line) || StartsWith(line, "fen ") || StartsWith(line, "key ") ||
              StartsWith(line, "checkers") || StartsWith(line, "legal") || StartsWith(line, "check ");
    }
    if (first == "eval") known = known || !line.empty();
    FUZZ_REQUIRE(known, "a reply of no kind \"" + command + "\" sends: \"" + line + "\"");
    if (line == "readyok") ++readyoks;
    if (StartsWith(line, "info depth ")) {
      CheckPrincipalVariation(position, line);
      FUZZ_REQUIRE(line.find(" time 0 ") == std::string::npos || line.find(" nps ") == std::string::npos,
                   "a rate over no time: " + line);
      const size_t at = line.find(" currmove ");
      if (at != std::string::npos) {
        const std::vector<std::string_view> current = SplitWords(std::string_view(line).substr(at + 10));
        Move move;
        FUZZ_REQUIRE(!current.empty() && FindReferenceMove(position, current[0], move),
                     "current move not legal in " + BoardText(position) + ": " + line);
      }
    }
    if (StartsWith(line, "bestmove ")) {
      ++bestMoves;
      const std::vector<std::string_view> best = SplitWords(line);
      FUZZ_REQUIRE(best.size() == 2 || (best.size() == 4 && best[2] == "ponder"), "bestmove shape: " + line);
      const std::string_view word = best[1];
      Move legal[kMaxMoves];
      const int count = ReferenceLegalMoves(position, legal);
      Move move;
      if (word == "0000") {
        FUZZ_REQUIRE(count == 0, "bestmove 0000 with legal moves in " + BoardText(position));
        FUZZ_REQUIRE(best.size() == 2, "a reply to ponder on after no move: " + line);
      } else {
        FUZZ_REQUIRE(FindReferenceMove(position, word, move), line + " is not legal in " + BoardText(position));
        if (best.size() == 4) {
          GameBoard after;
          FUZZ_REQUIRE(MakeChild(position, move, after), "a legal best move was refused");
          Move reply;
          FUZZ_REQUIRE(FindReferenceMove(after, best[3], reply),
                       "the move to ponder on is not legal in " + BoardText(after) + ": " + line);
        }
      }
    }
    if (first == "d" && StartsWith(line, "legal")) {
      Move listed[kMaxMoves], legal[kMaxMoves];
      int count = 0;
      for (std::string_view word : SplitWords(std::string_view(line).substr(5))) {
        FUZZ_REQUIRE(count < kMaxMoves && ParseLANShape(word, listed[count]), "listed move " + std::string(word));
        ++count;
      }
      const int expected = ReferenceLegalMoves(position, legal);
      CheckSameMoveSets(listed, count, legal, expected, position, "the legal moves of d");
    }
  }
  FUZZ_REQUIRE(bestMoves == (isGo ? 1 : 0), std::to_string(bestMoves) + " bestmove lines for \"" + command + "\"");
  if (isPerft && !lines.empty() && !StartsWith(lines.back(), "info string ")) {
    FUZZ_REQUIRE(StartsWith(lines.back(), "nodes "), "a perft without its total: \"" + command + "\"");
  }
  return readyoks;
}

void StartEngineOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  UciStartUp();
  std::srand(20240611);
}

// What one session may have changed goes back to the start-up state.
void ResetEngine() {
  ResetUciPosition();
  gUciDebug = false;
  ResetUciOptions();
  if (CurrentHashMebibytes() != kFuzzHashMebibytes) {
    FUZZ_REQUIRE(ResizeTranspositionTable(kFuzzHashMebibytes), "no memory for the small table");
  }
  // The table lives through a session, not from one input to the next.
  ClearTranspositionTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartEngineOnce();
  ResetEngine();
  const std::string session = PrepareSession(std::string(reinterpret_cast<const char*>(data), size));

  int ends[2];
  FUZZ_REQUIRE(pipe(ends) == 0, "no pipe");
  FUZZ_REQUIRE(write(ends[1], session.data(), session.size()) == static_cast<ssize_t>(session.size()), "short write");
  close(ends[1]);
  UciInputUseDescriptor(ends[0]);
  FUZZ_REQUIRE(!QuitRequested(), "a new input started with the quit of an earlier one");

  // The program's loop, with a look at the replies after every command.
  ConsoleRedirectForTest("");
  InputLine line;
  int readyoks = 0;
  while (UciInputNextLine(line)) {
    if (line.tooLong) continue;
    const GameBoard position = UciCurrentPosition();
    const bool goOn = HandleUciCommand(line);
    readyoks += CheckReplies(line.text, ConsoleTakeOutput(), position);
    FUZZ_REQUIRE(gUciThreads >= 1 && gUciThreads <= kMaxThreads, "Threads out of range: " + line.text);
    if (!goOn) break;
  }
  const int expected = IsreadyLinesBeforeQuit(session);
  FUZZ_REQUIRE(readyoks == expected, std::to_string(readyoks) + " readyok lines for " + std::to_string(expected) +
                                         " isready lines before the first quit");
  ConsoleRestoreStandardStreams();
  UciInputUseDescriptor(0);
  close(ends[0]);
  return 0;
}
