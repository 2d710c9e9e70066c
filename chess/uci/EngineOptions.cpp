#include "EngineOptions.h"

#include <string>

#include "Castling.h"
#include "BuiltinNetwork.h"
#include "CommandInput.h"
#include "EngineTablebases.h"
#include "HelperThreads.h"
#include "LimitedStrength.h"
#include "NetworkEvaluate.h"
#include "ProtocolOutput.h"
#include "TimePlan.h"

bool gUciOwnBook = true;
bool gUciPonder = false;
int gUciMultiPV = 1;
int gUciMoveOverheadMs = kDefaultMoveOverheadMs;
int gUciThreads = 1;
bool gUciChess960 = false;
bool gUciShowWdl = false;
std::string gUciEvalFile = kBuiltinEvalFile;
static_assert(kMaxThreads == kMaxHelperThreads + 1, "the main thread and its helpers");

namespace {

// Evaluation as the user set it: the network is used only while one is loaded.
bool sNetworkAsked = kDefaultUciEvaluation == EvaluationNetwork;
// The last refusal of a network, as its info string said it ("" before any).
std::string sNetworkRefusal;

// The evaluation asked for, or the classic one while there is no network to use.
void SettleEvaluationMode() {
  gEvaluationMode = sNetworkAsked && gNetworkLoaded ? EvaluationNetwork : EvaluationClassic;
}

}  // namespace

void ResetUciOptions() {
  gUciOwnBook = true;
  gUciPonder = false;
  gUciMultiPV = 1;
  gUciMoveOverheadMs = kDefaultMoveOverheadMs;
  gUciChess960 = false;
  gUciShowWdl = false;
  gUciLimitStrength = false;
  gUciElo = kDefaultUciElo;
#ifdef QUENLARK_FUZZING
  // A fuzzed session must be the same on every run, limited strength's choices included.
  SeedLimitedStrength(1);
#endif
  WriteCastlingKingTakesRook(false);
  SetSearchThreads(1);
  ResetTablebaseOptions();
  const std::string refusal = StartUpEvaluation();
  if (!refusal.empty()) UciSendInfoString(refusal);
}

std::string UseEvalFile(const std::string& value) {
  const bool builtin = value.empty() || value == kBuiltinEvalFile;
  const NetworkFault fault = builtin ? UseBuiltinNetwork() : UseNetworkFile(value);
  if (fault == NetworkFileOk) {
    gUciEvalFile = builtin ? kBuiltinEvalFile : value;
    SettleEvaluationMode();
    return "";
  }
  sNetworkRefusal = "EvalFile " + (builtin ? std::string(kBuiltinEvalFile) : value) + " refused: " +
                    NetworkFaultText(fault);
  if (!gNetworkLoaded && sNetworkAsked) {
    SettleEvaluationMode();
    return sNetworkRefusal + "; no network is in use, so the evaluation is classic until one is accepted";
  }
  const std::string inUse =
      !gNetworkLoaded ? std::string("none") : gUciEvalFile == kBuiltinEvalFile ? "the built-in one" : gUciEvalFile;
  return sNetworkRefusal + "; the network in use stays (" + inUse + ")";
}

bool SetEvalFile(const std::string& value) {
  const std::string refusal = UseEvalFile(value);
  if (!refusal.empty()) UciSendInfoString(refusal);
  return refusal.empty();
}

std::string StartUpEvaluation() {
  sNetworkAsked = kDefaultUciEvaluation == EvaluationNetwork;
  SettleEvaluationMode();
  return UseEvalFile("");
}

bool SetSearchThreads(int threads) {
#ifdef QUENLARK_FUZZING
  // A fuzzed session must be the same on every run: its searches stay on one thread.
  gUciThreads = threads;
  return true;
#else
  const bool made = SetHelperThreadCount(threads - 1);
  gUciThreads = HelperThreadCount() + 1;
  return made;
#endif
}

namespace {

std::string SpinLine(const char* name, int value, int min, int max) {
  return std::string("option name ") + name + " type spin default " + std::to_string(value) + " min " +
         std::to_string(min) + " max " + std::to_string(max);
}

}  // namespace

void SendUciIdentification() {
  UciSendLine(std::string("id name ") + kEngineName);
  UciSendLine(std::string("id author ") + kEngineAuthor);
  UciSendLine(SpinLine("Hash", kDefaultHashMebibytes, kMinHashMebibytes, kMaxHashMebibytes));
  UciSendLine("option name Clear Hash type button");
  UciSendLine("option name Ponder type check default false");
  UciSendLine("option name OwnBook type check default true");
  UciSendLine(SpinLine("MultiPV", 1, 1, kMaxMultiPV));
  UciSendLine(SpinLine("Move Overhead", kDefaultMoveOverheadMs, 0, kMaxMoveOverheadMs));
  UciSendLine(SpinLine("Threads", 1, 1, kMaxThreads));
  UciSendLine("option name UCI_AnalyseMode type check default false");
  UciSendLine("option name UCI_Chess960 type check default false");
  UciSendLine("option name UCI_ShowWDL type check default false");
  UciSendLine("option name UCI_LimitStrength type check default false");
  UciSendLine(SpinLine("UCI_Elo", kDefaultUciElo, kMinUciElo, kMaxUciElo));
  UciSendLine("option name SyzygyPath type string default <empty>");
  UciSendLine(SpinLine("SyzygyProbeDepth", 1, 1, kMaxSyzygyProbeDepth));
  UciSendLine("option name Syzygy50MoveRule type check default true");
  UciSendLine(SpinLine("SyzygyProbeLimit", kMaxSyzygyProbeLimit, 0, kMaxSyzygyProbeLimit));
  UciSendLine(std::string("option name Evaluation type combo default ") +
              (kDefaultUciEvaluation == EvaluationNetwork ? "network" : "classic") + " var network var classic");
  UciSendLine(std::string("option name EvalFile type string default ") + kBuiltinEvalFile);
  UciSendLine("uciok");
}

namespace {

void SetHashOption(std::string_view valueText) {
  int64_t value = 0;
  if (!ParseInteger(valueText, value) || value < kMinHashMebibytes || value > kMaxHashMebibytes) {
    UciSendInfoString("Hash must be a number of MiB from " + std::to_string(kMinHashMebibytes) + " to " +
                      std::to_string(kMaxHashMebibytes) + ", not " + std::string(valueText) +
                      "; the table stays at " + std::to_string(CurrentHashMebibytes()) + " MiB");
    return;
  }
  const int mebibytes = static_cast<int>(value);
  if (!ResizeTranspositionTable(mebibytes)) {
    UciSendInfoString("Hash: no memory for " + std::to_string(mebibytes) + " MiB; the table stays at " +
                      std::to_string(CurrentHashMebibytes()) + " MiB");
  }
}

void SetCheckOption(const char* name, std::string_view valueText, bool& setting) {
  if (SameWordIgnoringCase(valueText, "true")) {
    setting = true;
  } else if (SameWordIgnoringCase(valueText, "false")) {
    setting = false;
  } else {
    UciSendInfoString(std::string(name) + " must be true or false, not " + std::string(valueText) +
                      "; it stays " + (setting ? "true" : "false"));
  }
}

void SetSpinOption(const char* name, std::string_view valueText, int min, int max, int& setting) {
  int64_t value = 0;
  if (!ParseInteger(valueText, value) || value < min || value > max) {
    UciSendInfoString(std::string(name) + " must be a number from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", not " + std::string(valueText) + "; it stays " +
                      std::to_string(setting));
    return;
  }
  setting = static_cast<int>(value);
}

void SetThreadsOption(std::string_view valueText) {
  int threads = gUciThreads;
  SetSpinOption("Threads", valueText, 1, kMaxThreads, threads);
  if (threads == gUciThreads) return;
  if (!SetSearchThreads(threads)) {
    UciSendInfoString("Threads: no more than " + std::to_string(gUciThreads) + " threads could be started");
  }
}

void SetEvaluationOption(std::string_view valueText) {
  if (SameWordIgnoringCase(valueText, "network")) {
    sNetworkAsked = true;
    SettleEvaluationMode();
    if (!gNetworkLoaded) {
      UciSendInfoString("Evaluation network: no network is in use (" + sNetworkRefusal +
                        "); the evaluation is classic until one is accepted");
    }
  } else if (SameWordIgnoringCase(valueText, "classic")) {
    sNetworkAsked = false;
    SettleEvaluationMode();
  } else {
    UciSendInfoString("Evaluation must be network or classic, not " + std::string(valueText) + "; it stays " +
                      (gEvaluationMode == EvaluationNetwork ? "network" : "classic"));
  }
}

// A limited strength is a number of visits on one thread: the helpers wait.
void SayLimitedStrengthThreads() {
  if (gUciLimitStrength && gUciThreads > 1)
    UciSendInfoString("UCI_LimitStrength: searching on one thread of " + std::to_string(gUciThreads) +
                      " while it is on");
}

}  // namespace

namespace {

// A path keeps every byte after "value " (runs of spaces, tabs, a trailing
// space); only the carriage return a GUI may end its line with goes. The
// other options' values are words, their surrounding blanks dropped.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

void SetUciOption(std::string_view text) {
  // setoption name <name, may hold spaces> [value <value, kept as written>]
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const std::vector<std::string_view> words = SplitWords(text);
  if (words.empty() || words[0] != "name") {
    UciSendInfoString("setoption: expected name");
    return;
  }
  std::string name;
  std::string_view exactValue;
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "value") {
      // The words are views into `text`: the value is the rest of it after one blank.
      size_t start = static_cast<size_t>(words[i].data() - text.data()) + words[i].size();
      if (start < text.size()) ++start;
      exactValue = text.substr(start);
      break;
    }
    if (!name.empty()) name += ' ';
    name += words[i];
  }
  const bool pathOption = SameWordIgnoringCase(name, "EvalFile") || SameWordIgnoringCase(name, "SyzygyPath");
  const std::string value(pathOption ? exactValue : TrimBlanks(exactValue));
  if (SameWordIgnoringCase(name, "Clear Hash")) {
    ClearTranspositionTable();
    return;
  }
  // The protocol's own options that change nothing here: taken without a word
  // (a check option's value is still checked).
  static const char* const kQuietChecks[] = {"UCI_AnalyseMode", "UCI_ShowCurrLine", "UCI_ShowRefutations"};
  for (const char* option : kQuietChecks) {
    if (!SameWordIgnoringCase(name, option)) continue;
    bool ignored = false;
    SetCheckOption(option, value, ignored);
    return;
  }
  static const char* const kQuietTexts[] = {"UCI_Opponent", "UCI_EngineAbout", "UCI_SetPositionValue"};
  for (const char* option : kQuietTexts) {
    if (SameWordIgnoringCase(name, option)) return;
  }
  static const char* const kValued[] = {"Hash",           "Ponder",           "OwnBook",          "MultiPV",
                                        "Move Overhead",  "Threads",          "UCI_Chess960",     "UCI_ShowWDL",
                                        "SyzygyPath",     "SyzygyProbeDepth", "Syzygy50MoveRule", "SyzygyProbeLimit",
                                        "Evaluation",     "EvalFile",         "UCI_LimitStrength", "UCI_Elo"};
  const char* known = nullptr;
  for (const char* option : kValued) {
    if (SameWordIgnoringCase(name, option)) known = option;
  }
  if (known == nullptr) {
    UciSendInfoString("setoption: no option named " + (name.empty() ? std::string("(none)") : name));
    return;
  }
  const std::string_view option = known;
  if (option == "EvalFile") {
    SetEvalFile(value);  // an empty value is the built-in network
    return;
  }
  // An empty path turns the tables off.
  if (value.empty() && SameWordIgnoringCase(known, "SyzygyPath")) {
    SetSyzygyPath(value);
    return;
  }
  if (value.empty()) {
    UciSendInfoString(std::string("setoption ") + known + ": the value is missing");
    return;
  }
  if (option == "Hash") {
    SetHashOption(value);
  } else if (option == "Ponder") {
    SetCheckOption(known, value, gUciPonder);
  } else if (option == "OwnBook") {
    SetCheckOption(known, value, gUciOwnBook);
  } else if (option == "MultiPV") {
    SetSpinOption(known, value, 1, kMaxMultiPV, gUciMultiPV);
  } else if (option == "Threads") {
    SetThreadsOption(value);
    SayLimitedStrengthThreads();
  } else if (option == "UCI_LimitStrength") {
    SetCheckOption(known, value, gUciLimitStrength);
    SayLimitedStrengthThreads();
  } else if (option == "UCI_Elo") {
    SetSpinOption(known, value, kMinUciElo, kMaxUciElo, gUciElo);
  } else if (option == "UCI_Chess960") {
    SetCheckOption(known, value, gUciChess960);
    WriteCastlingKingTakesRook(gUciChess960);
  } else if (option == "UCI_ShowWDL") {
    SetCheckOption(known, value, gUciShowWdl);
  } else if (option == "SyzygyPath") {
    SetSyzygyPath(value);
  } else if (option == "SyzygyProbeDepth") {
    SetSpinOption(known, value, 1, kMaxSyzygyProbeDepth, gUciSyzygyProbeDepth);
    ApplyTablebaseSettings();
  } else if (option == "Syzygy50MoveRule") {
    SetCheckOption(known, value, gUciSyzygy50MoveRule);
    ApplyTablebaseSettings();
  } else if (option == "SyzygyProbeLimit") {
    SetSpinOption(known, value, 0, kMaxSyzygyProbeLimit, gUciSyzygyProbeLimit);
    ApplyTablebaseSettings();
  } else if (option == "Evaluation") {
    SetEvaluationOption(value);
  } else {
    SetSpinOption(known, value, 0, kMaxMoveOverheadMs, gUciMoveOverheadMs);
  }
}

bool ResizeTranspositionTable(int mebibytes) { return TryAllocateTranspositionTable(mebibytes); }

int CurrentHashMebibytes() {
  if (sTT == nullptr) return 0;
  return static_cast<int>((sTTSizeBytes - 4 * sizeof(TTEntry)) / (1024 * 1024));
}

void AgeTableBeforeSearch() {
  const uint64_t entries = sTTBucketCount * 4;  // every addressed entry
  const uint64_t slice = sTTClock % kAgeSlices;
  const uint64_t end = entries * (slice + 1) / kAgeSlices;
  const uint8_t oldest = static_cast<uint8_t>(sTTClock - kAgeCeiling);
  for (uint64_t i = entries * slice / kAgeSlices; i < end; ++i) {
    TTEntry& entry = sTT[i];
    const uint64_t data = TTLoadData(entry);
    if (static_cast<uint8_t>(sTTClock - TTDataAge(data)) > kAgeCeiling) {
      // Both words, so that the entry still passes its key check.
      TTWrite(entry, TTLoadKey(entry, data), TTDataWithAge(data, oldest));
    }
  }
}

int HashfullPermille() {
  const uint64_t entries = sTTBucketCount * 4;
  const uint64_t sample = entries < 1000 ? entries : 1000;
  uint64_t used = 0;
  for (uint64_t i = 0; i < sample; ++i) {
    // Key 0 is an entry never written (a real position with key 0 is not to be expected).
    const TTSlot slot = ReadTTSlot(sTT[i]);
    if (slot.key != 0 && slot.age == sTTClock) ++used;
  }
  return static_cast<int>(used * 1000 / sample);
}
