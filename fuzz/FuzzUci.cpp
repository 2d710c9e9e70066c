// Protocol lines of quenlark-uci. The input is a session: its lines reach the
// engine through the same reader the program uses (a pipe holding the whole
// input, so its end is the end of the input), and the command loop is the
// program's own: next line, HandleUciCommand, until the input ends or a quit.
// After every command the replies are checked: whole lines of the protocol's
// kinds, one bestmove per search and a legal one (0000 only without a legal
// move) with a legal reply to ponder on, principal variations and current
// moves that are legal, no rate over no time, and "d" listing exactly the
// legal moves.
//
// The Threads option is read and kept as in the program, but the fuzz build
// searches on the main thread alone (a fuzzed run must be the same every
// time); the threaded search has its own suite under ThreadSanitizer.
//
// Until the engine's fuzz build caps every search itself, the harness does it:
// " depth 2" is appended to every go line, and the session is cut before its
// first quit and ends with an empty line: a quit (or the end of the input)
// met during a search would leave the engine's quit flag set for every later
// input of the process, and nothing offers to clear it.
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

// The session as the engine gets it: capped searches, nothing from the first quit on.
std::string PrepareSession(const std::string& input) {
  std::string session;
  for (const std::string& line : SplitLines(input)) {
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.size() == 1 && words[0] == "quit") break;
    session += line;
    if (!words.empty() && words[0] == "go") session += " depth 2";
    session += '\n';
    if (session.size() > kMaxSessionBytes) break;
  }
  // A last empty line keeps the queue from running dry inside a search, where the
  // end of the input would set the same flag; the loop then ends at the input's end.
  session += '\n';
  return session;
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

void CheckReplies(const std::string& command, const std::string& output, const GameBoard& position) {
  FUZZ_REQUIRE(output.empty() || output.back() == '\n', "a reply ends inside a line");
  const std::vector<std::string> lines = SplitLines(output);
  int bestMoves = 0;
  bool refused = false;
  for (const std::string& line : lines) {
    FUZZ_REQUIRE(StartsWith(line, "id ") || StartsWith(line, "option name ") || line == "uciok" ||
                     line == "readyok" || StartsWith(line, "bestmove ") || StartsWith(line, "info ") ||
                     StartsWith(line, "fen ") || StartsWith(line, "legal") || StartsWith(line, "check "),
                 "a reply of no protocol kind: \"" + line + "\" to \"" + command + "\"");
    if (StartsWith(line, "info string ") && line.find("nothing searched") != std::string::npos) refused = true;
    if (StartsWith(line, "info depth ")) {
      CheckPrincipalVariation(position, line);
      FUZZ_REQUIRE(line.find(" time 0 ") == std::string::npos || line.find(" nps ") == std::string::npos,
                   "a rate over no time: " + line);
      const size_t at = line.find(" currmove ");
      if (at != std::string::npos) {
        const std::vector<std::string_view> words = SplitWords(std::string_view(line).substr(at + 10));
        Move move;
        FUZZ_REQUIRE(!words.empty() && FindReferenceMove(position, words[0], move),
                     "current move not legal in " + BoardText(position) + ": " + line);
      }
    }
    if (StartsWith(line, "bestmove ")) {
      ++bestMoves;
      const std::vector<std::string_view> words = SplitWords(line);
      FUZZ_REQUIRE(words.size() == 2 || (words.size() == 4 && words[2] == "ponder"),
                   "bestmove shape: " + line);
      const std::string_view word = words[1];
      Move legal[kMaxMoves];
      const int count = ReferenceLegalMoves(position, legal);
      Move move;
      if (word == "0000") {
        FUZZ_REQUIRE(count == 0, "bestmove 0000 with legal moves in " + BoardText(position));
        FUZZ_REQUIRE(words.size() == 2, "a reply to ponder on after no move: " + line);
      } else {
        FUZZ_REQUIRE(FindReferenceMove(position, word, move), line + " is not legal in " + BoardText(position));
        if (words.size() == 4) {
          GameBoard after;
          FUZZ_REQUIRE(MakeChild(position, move, after), "a legal best move was refused");
          Move reply;
          FUZZ_REQUIRE(FindReferenceMove(after, words[3], reply),
                       "the move to ponder on is not legal in " + BoardText(after) + ": " + line);
        }
      }
    }
    if (StartsWith(line, "legal")) {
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
  const std::vector<std::string_view> words = SplitWords(command);
  const bool isGo = !words.empty() && words[0] == "go";
  FUZZ_REQUIRE(bestMoves == (isGo && !refused ? 1 : 0),
               std::to_string(bestMoves) + " bestmove lines for \"" + command + "\"");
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
  FUZZ_REQUIRE(!QuitRequested(), "the engine's quit flag stayed set from an earlier session");
  const std::string session = PrepareSession(std::string(reinterpret_cast<const char*>(data), size));

  int ends[2];
  FUZZ_REQUIRE(pipe(ends) == 0, "no pipe");
  FUZZ_REQUIRE(write(ends[1], session.data(), session.size()) == static_cast<ssize_t>(session.size()), "short write");
  close(ends[1]);
  UciInputUseDescriptor(ends[0]);

  // The program's loop, with a look at the replies after every command.
  ConsoleRedirectForTest("");
  InputLine line;
  while (UciInputNextLine(line)) {
    if (line.tooLong) continue;
    const GameBoard position = UciCurrentPosition();
    const bool goOn = HandleUciCommand(line);
    CheckReplies(line.text, ConsoleTakeOutput(), position);
    FUZZ_REQUIRE(gUciThreads >= 1 && gUciThreads <= kMaxThreads, "Threads out of range: " + line.text);
    if (!goOn) break;
  }
  ConsoleRestoreStandardStreams();
  UciInputUseDescriptor(0);
  close(ends[0]);
  return 0;
}
