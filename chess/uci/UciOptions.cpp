/*
 * Answers the "uci" greeting and applies "setoption" commands. SetUciOption splits the words into
 * a name and a value, then hands the value to the setter for that option, which checks it before
 * anything changes. Hash resizes the transposition table, while OwnBook only sets gUciOwnBook.
 * Nothing is returned to the caller: faults, and a Hash size that had to be rounded, are reported
 * as info strings.
 */
#include "UciOptions.h"

#include <string>

#include "UciHashTable.h"
#include "UciOutput.h"
#include "UciText.h"

bool gUciOwnBook = true;

void SendUciIdentification() {
  UciSendLine(std::string("id name ") + kEngineName);
  UciSendLine(std::string("id author ") + kEngineAuthor);
  UciSendLine("option name Hash type spin default " + std::to_string(kDefaultHashMebibytes) + " min " +
              std::to_string(kMinHashMebibytes) + " max " + std::to_string(kMaxHashMebibytes));
  UciSendLine("option name OwnBook type check default true");
  UciSendLine("uciok");
}

namespace {

void SetHashOption(std::string_view valueText) {
  int64_t value = 0;
  // The parse comes first, so the range is tested only on a number that was really read, and only
  // a value within range reaches the cast to int below.
  if (!ParseInteger(valueText, value) || value < kMinHashMebibytes || value > kMaxHashMebibytes) {
    UciSendInfoString("Hash must be a number of MiB from " + std::to_string(kMinHashMebibytes) + " to " +
                      std::to_string(kMaxHashMebibytes) + ", not " + std::string(valueText) + "; the table stays at " +
                      std::to_string(CurrentHashMebibytes()) + " MiB");
    return;
  }
  int mebibytes = RoundDownToPowerOfTwo(static_cast<int>(value));
  if (!ResizeTranspositionTable(mebibytes)) {
    UciSendInfoString("Hash: no memory for " + std::to_string(mebibytes) + " MiB; the table stays at " +
                      std::to_string(CurrentHashMebibytes()) + " MiB");
    return;
  }
  // Sent only after the resize has succeeded, so a refused size gets the memory message alone.
  if (mebibytes != value) UciSendInfoString("Hash rounded down to " + std::to_string(mebibytes) + " MiB");
}

void SetOwnBookOption(std::string_view valueText) {
  if (SameWordIgnoringCase(valueText, "true")) {
    gUciOwnBook = true;
  } else if (SameWordIgnoringCase(valueText, "false")) {
    gUciOwnBook = false;
  } else {
    UciSendInfoString("OwnBook must be true or false, not " + std::string(valueText));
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
  bool hasValue = false;
  for (size_t i = 1; i < words.size(); ++i) {
    // Only the first "value" switches over; a later one becomes part of the value text. The words
    // are joined again with single spaces, whatever separated them in the command.
    if (!inValue && words[i] == "value") {
      inValue = true;
      hasValue = true;
      continue;
    }
    std::string& part = inValue ? value : name;
    if (!part.empty()) part += ' ';
    part += words[i];
  }
  if (SameWordIgnoringCase(name, "Hash")) {
    // hasValue tells a missing "value" word from one with nothing after it. The latter passes an
    // empty text on, which ParseInteger refuses.
    if (!hasValue) return UciSendInfoString("setoption Hash: the value is missing");
    SetHashOption(value);
  } else if (SameWordIgnoringCase(name, "OwnBook")) {
    if (!hasValue) return UciSendInfoString("setoption OwnBook: the value is missing");
    SetOwnBookOption(value);
  } else {
    UciSendInfoString("setoption: no option named " + (name.empty() ? std::string("(none)") : name));
  }
}
