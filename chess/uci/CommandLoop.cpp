#include "CommandLoop.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Book.h"
#include "Clock.h"
#include "ClockCharge.h"
#include "CommandInput.h"
#include "Console.h"
#include "EngineOptions.h"
#include "EngineSearch.h"
#include "EngineTablebases.h"
#include "Evaluate.h"
#include "GamePosition.h"
#include "Genfens.h"
#include "NetworkEvaluate.h"
#include "PositionReports.h"
#include "ProtocolOutput.h"
#include "Random.h"
#include "RootSearch.h"
#include "SearchRun.h"
#include "SearchThread.h"
#include "Startup.h"
#include "TranspositionTable.h"

namespace {

std::vector<std::string> sStartUpNotes;
bool sNotesSent = false;

void SendLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) UciSendLine(line);
}

// Looks at the input about every 10 ms while a perft counts.
MonotonicTime sPerftNextLook = 0;

bool PerftShouldStop() {
  const MonotonicTime now = MonotonicNow();
  if (now < sPerftNextLook) return false;
  sPerftNextLook = MonotonicAddMilliseconds(now, 10);
  ServeInputDuringSearch(false);
  return StopLineArrived() || QuitRequested();
}

// "go perft N": the counts, and no search (so no bestmove).
void RunPerft(const std::vector<std::string_view>& words) {
  int64_t depth = 0;
  if (words.size() != 2 || !ParseInteger(words[1], depth) || depth < 1 || depth > kMaxPerftDepth) {
    UciSendInfoString("go perft: expected a depth from 1 to " + std::to_string(kMaxPerftDepth));
    return;
  }
#ifdef QUENLARK_FUZZING
  if (depth > kFuzzPerftDepth) depth = kFuzzPerftDepth;
#endif
  // The input is served while it counts, as during a search: isready is
  // answered, and a stop, a quit or the end of the input ends the count (a go waits for it).
  BeginServingSearchInput(false);
  bool stopped = false;
  const std::vector<std::string> lines =
      PerftReport(UciCurrentPosition(), static_cast<int>(depth), PerftShouldStop, &stopped);
  SendLines(lines);
  if (stopped) UciSendInfoString("go perft: stopped; the counts above are of whole moves, no total");
}

// "d": the board and its facts, and what the endgame tables say of it.
void SendPosition() {
  SendLines(DescribePosition(UciCurrentPosition()));
  const std::string tables = TablebaseLine(UciCurrentPosition());
  if (!tables.empty()) UciSendLine(tables);
}

void SetPosition(const std::vector<std::string_view>& words) {
  std::string fault;
  if (!SetUciPosition(words, fault)) UciSendInfoString(fault + "; position unchanged");
}

void SetDebug(const std::vector<std::string_view>& words) {
  if (words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
    gUciDebug = words[1] == "on";
  } else {
    UciSendInfoString("debug: expected on or off");
  }
}

// "eval": the classic evaluation term by term, or the network's score, as
// Evaluation says; both end with the score from White's view and from the
// side to move's, in centipawns.
void SendEvaluation() {
  if (gEvaluationMode != EvaluationNetwork) {
    SendLines(EvaluationReport(UciCurrentPosition()));
    return;
  }
  GameBoard board = UciCurrentPosition();
  board.parent = nullptr;  // a fresh accumulator, not one of the search's
  const int score = NetworkEvaluate(*gMainSearchThread.accumulators, board, 0);
  const bool whiteToMove = board.side[0].colour == White;
  UciSendLine("network " + gUciEvalFile);
  UciSendLine("eval white " + std::to_string(whiteToMove ? score : -score));
  UciSendLine("eval side to move " + std::to_string(score));
}

}  // namespace

void UciStartUp() {
  // The console's start-up prints for a human (the book's not-found line);
  // keep it out of the protocol stream. A fatal stop under the capture goes
  // to standard error before the exit.
  ConsoleRedirectForTest("");
  InitEngineTables();
  ReseedRandomFromEntropy();
  AllocateTranspositionTable(kDefaultHashMebibytes);
  ReadBookAtStartup();
  std::string captured = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  size_t start = 0;
  while (start < captured.size()) {
    size_t end = captured.find('\n', start);
    if (end == std::string::npos) end = captured.size();
    if (end > start) sStartUpNotes.push_back(captured.substr(start, end - start));
    start = end + 1;
  }
  SetSearchConsoleOutput(false);
  UseEngineSearch();
  SetSearchThinkingHooks(nullptr, nullptr);
  InstallSearchInputHook();
  ResetUciPosition();
  // The built-in network; a refusal is said after the reply to "uci", with the notes.
  const std::string refusal = StartUpEvaluation();
  if (!refusal.empty()) sStartUpNotes.push_back(refusal);
}

bool HandleUciCommand(const InputLine& input) {
  const std::string& line = input.text;
  std::vector<std::string_view> words = SplitWords(line);
  if (words.empty()) return true;
  std::string_view command = words[0];
  std::vector<std::string_view> rest(words.begin() + 1, words.end());
  if (command == "uci") {
    SendUciIdentification();
    if (!sNotesSent) {
      for (const std::string& note : sStartUpNotes) UciSendInfoString(note);
      sNotesSent = true;
    }
  } else if (command == "isready") {
    UciSendLine("readyok");
  } else if (command == "ucinewgame") {
    // A new game starts from an empty table; within a game it is kept.
    ClearTranspositionTable();
    ResetUciPosition();
    ForgetLastClockGo();  // the next clock starts a game: it follows on from no move
  } else if (command == "position") {
    SetPosition(rest);
  } else if (command == "go" && !rest.empty() && rest[0] == "perft") {
    RunPerft(rest);
    if (QuitRequested()) return false;
  } else if (command == "go") {
    RunGoCommand(rest, input.arrived, input.arrivedMicros);
    if (QuitRequested()) return false;
  } else if (command == "stop" || command == "ponderhit") {
    // Nothing is searching: a late stop or ponderhit has nothing to end.
  } else if (command == "setoption") {
    // The option's value is taken from the line as written, not from its words.
    SetUciOption(rest.empty() ? std::string_view() : std::string_view(line).substr(rest[0].data() - line.data()));
  } else if (command == "debug") {
    SetDebug(words);
  } else if (command == "d") {
    SendPosition();
  } else if (command == "eval") {
    SendEvaluation();
  } else if (command == "genfens") {
    std::string fault;
    if (!RunGenfens(rest, fault)) UciSendInfoString(fault);
  } else if (command == "register") {
    // No registration is needed.
  } else if (command == "quit") {
    return false;
  } else {
    UciSendInfoString("unknown command: " + std::string(command));
  }
  return true;
}

int RunUciArguments(int count, const char* const* arguments) {
  const MonotonicTime now = MonotonicNow();
  for (int i = 0; i < count; ++i) {
    const InputLine line{arguments[i], false, now, MicrosecondClock()};
    const std::vector<std::string_view> words = SplitWords(line.text);
    if (words.empty()) continue;
    // A framework reads the exit status: a command it got wrong ends the program.
    if (words[0] == "genfens") {
      std::string fault;
      if (!RunGenfens(std::vector<std::string_view>(words.begin() + 1, words.end()), fault)) {
        std::fprintf(stderr, "quenlark-uci: %s\n", fault.c_str());
        return 1;
      }
      continue;
    }
    if (!HandleUciCommand(line)) {
      SetSearchThreads(1);
      return 0;
    }
  }
  return -1;
}

int RunUciLoop() {
  InputLine line;
  while (UciInputNextLine(line)) {
    if (line.tooLong) {
      UciSendInfoString("line longer than " + std::to_string(kMaxInputLineBytes) + " bytes ignored");
      continue;
    }
    if (!HandleUciCommand(line)) break;
  }
  SetSearchThreads(1);  // the helpers end before the program does
  return 0;
}
