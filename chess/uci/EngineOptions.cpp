#include "EngineOptions.h"

#include <string>

#include "CommandInput.h"
#include "HelperThreads.h"
#include "ProtocolOutput.h"
#include "TimePlan.h"

bool gUciOwnBook = true;
bool gUciPonder = false;
int gUciMultiPV = 1;
int gUciMoveOverheadMs = kDefaultMoveOverheadMs;
int gUciThreads = 1;
static_assert(kMaxThreads == kMaxHelperThreads + 1, "the main thread and its helpers");

void ResetUciOptions() {
  gUciOwnBook = true;
  gUciPonder = false;
  gUciMultiPV = 1;
  gUciMoveOverheadMs = kDefaultMoveOverheadMs;
  SetSearchThreads(1);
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

}  // namespace

void SetUciOption(const std::vector<std::string_view>& words) {
  // setoption name <name, may hold spaces> [value <value, may hold spaces>]
  if (words.empty() || words[0] != "name") {
    UciSendInfoString("setoption: expected name");
    return;
  }
  std::string name, value;
  bool inValue = false;
  for (size_t i = 1; i < words.size(); ++i) {
    if (!inValue && words[i] == "value") {
      inValue = true;
      continue;
    }
    std::string& part = inValue ? value : name;
    if (!part.empty()) part += ' ';
    part += words[i];
  }
  if (SameWordIgnoringCase(name, "Clear Hash")) {
    ClearTranspositionTable();
    return;
  }
  static const char* const kValued[] = {"Hash", "Ponder", "OwnBook", "MultiPV", "Move Overhead", "Threads"};
  const char* known = nullptr;
  for (const char* option : kValued) {
    if (SameWordIgnoringCase(name, option)) known = option;
  }
  if (known == nullptr) {
    UciSendInfoString("setoption: no option named " + (name.empty() ? std::string("(none)") : name));
    return;
  }
  if (value.empty()) {
    UciSendInfoString(std::string("setoption ") + known + ": the value is missing");
    return;
  }
  const std::string_view option = known;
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
