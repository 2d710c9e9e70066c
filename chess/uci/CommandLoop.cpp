#include "CommandLoop.h"

#include <string>
#include <vector>

#include "Book.h"
#include "Console.h"
#include "EngineOptions.h"
#include "Evaluate.h"
#include "GamePosition.h"
#include "NetworkEvaluate.h"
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

void SendPosition() {
  for (const std::string& line : DescribePosition(UciCurrentPosition())) UciSendLine(line);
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

// The static evaluation of the current position in centipawns, side to move's view.
void SendEvaluation() {
  GameBoard board = UciCurrentPosition();
  board.parent = nullptr;
  if (gEvaluationMode == EvaluationNetwork) {
    UciSendInfoString("evaluation network " +
                      std::to_string(NetworkEvaluate(*gMainSearchThread.accumulators, board, 0)));
  } else {
    UciSendInfoString("evaluation classic " +
                      std::to_string(Evaluate(board, -kInfinityScore, kInfinityScore)));
  }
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
  SetSearchThinkingHooks(nullptr, nullptr);
  InstallSearchInputHook();
  ResetUciPosition();
  gEvaluationMode = kDefaultUciEvaluation;
  SetEvalFile("");  // the built-in network, in use or ready for Evaluation network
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
  } else if (command == "position") {
    SetPosition(rest);
  } else if (command == "go") {
    RunGoCommand(rest, input.arrived, input.arrivedMicros);
    if (QuitRequested()) return false;
  } else if (command == "stop" || command == "ponderhit") {
    // Nothing is searching: a late stop or ponderhit has nothing to end.
  } else if (command == "setoption") {
    SetUciOption(rest);
  } else if (command == "debug") {
    SetDebug(words);
  } else if (command == "d") {
    SendPosition();
  } else if (command == "eval") {
    SendEvaluation();
  } else if (command == "register") {
    // No registration is needed.
  } else if (command == "quit") {
    return false;
  } else {
    UciSendInfoString("unknown command: " + std::string(command));
  }
  return true;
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
