/*
 * Holds the option settings and turns the text of a "setoption" into changes of them. One table of
 * records drives everything: SetUciOption splits the text, finds the record and calls its setter,
 * and the reply to "uci" and the documentation table are written from the same records. A setter
 * checks its value, then stores it or leaves the old one and says why in an info string. The
 * evaluation depends on two things kept apart, what the user asked for and whether a network is
 * loaded, and is settled again when either changes. The last functions work on the transposition
 * table: its size, the ageing of its entries and how full it is.
 */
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

// These defaults are written again in ResetUciOptions and in the records of kUciOptions. A changed
// default has to change in all those places, or the engine announces one value and starts with
// another.
bool gUciOwnBook = true;
bool gUciPonder = false;
int gUciMultiPV = 1;
int gUciMoveOverheadMs = kDefaultMoveOverheadMs;
int gUciThreads = 1;
bool gUciChess960 = false;
bool gUciShowWdl = false;
std::string gUciEvalFile = kBuiltinEvalFile;
// SetSearchThreads asks for threads - 1 helpers, so the largest value the Threads option takes
// comes out at exactly kMaxHelperThreads.
static_assert(kMaxThreads == kMaxHelperThreads + 1, "the main thread and its helpers");

namespace {

// Evaluation as the user set it: the network is used only while one is loaded.
bool sNetworkAsked = kDefaultUciEvaluation == EvaluationNetwork;
// The last refusal of a network, as its info string said it ("" before any).
std::string sNetworkRefusal;

// The evaluation asked for, or the classic one while there is no network to use.
void SettleEvaluationMode() {
  // The wish in sNetworkAsked is not changed when no network is loaded. So a network accepted
  // later comes into use without the user setting Evaluation again.
  gEvaluationMode = sNetworkAsked && gNetworkLoaded ? EvaluationNetwork : EvaluationClassic;
}

}  // namespace

// Puts the settings back to their defaults. Those with a copy or an effect elsewhere go through
// their own functions instead of a plain assignment. The size of the hash table is not touched.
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
  // The writing of castling moves is told separately from gUciChess960, so both are reset
  // together.
  WriteCastlingKingTakesRook(false);
  SetSearchThreads(1);
  ResetTablebaseOptions();
  // Resets the evaluation asked for and the network file in one go, which is why neither is
  // assigned above.
  const std::string refusal = StartUpEvaluation();
  if (!refusal.empty()) UciSendInfoString(refusal);
}

// Returns an empty string when the network was accepted, else the text of the refusal for the
// caller to send. gUciEvalFile changes on success only, so after a refusal it still names the last
// accepted file.
std::string UseEvalFile(const std::string& value) {
  const bool builtin = value.empty() || value == kBuiltinEvalFile;
  const NetworkFault fault = builtin ? UseBuiltinNetwork() : UseNetworkFile(value);
  if (fault == NetworkFileOk) {
    gUciEvalFile = builtin ? kBuiltinEvalFile : value;
    // Settled after the load because the mode depends on gNetworkLoaded. If the user asked for
    // classic, the new network is loaded but the mode stays classic.
    SettleEvaluationMode();
    return "";
  }
  // Kept without the ending added below, because SetEvaluation quotes it in brackets when the
  // network is asked for and none is loaded.
  sNetworkRefusal = "EvalFile " + (builtin ? std::string(kBuiltinEvalFile) : value) + " refused: " +
                    NetworkFaultText(fault);
  // A refusal matters to the evaluation only when the network is wanted and there is none. If
  // classic was asked for and nothing is loaded, the text below ends in "the network in use stays
  // (none)".
  if (!gNetworkLoaded && sNetworkAsked) {
    SettleEvaluationMode();
    return sNetworkRefusal + "; no network is in use, so the evaluation is classic until one is accepted";
  }
  // gNetworkLoaded is looked at first: gUciEvalFile starts as the built-in name, even if that
  // network was never accepted.
  const std::string inUse =
      !gNetworkLoaded ? std::string("none") : gUciEvalFile == kBuiltinEvalFile ? "the built-in one" : gUciEvalFile;
  return sNetworkRefusal + "; the network in use stays (" + inUse + ")";
}

// For a change made while the protocol runs, where the refusal can be sent at once. UciStartUp
// calls StartUpEvaluation instead and keeps the text until "uci" has been answered.
bool SetEvalFile(const std::string& value) {
  const std::string refusal = UseEvalFile(value);
  if (!refusal.empty()) UciSendInfoString(refusal);
  return refusal.empty();
}

// The wish is set first, since UseEvalFile reads it to choose the wording of a refusal. The mode
// is settled here as well because UseEvalFile leaves it alone when a refusal keeps a network that
// is already loaded.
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
  // The count includes the main thread, so 8 threads means 7 helpers. The setting is then read
  // back from the helpers that exist: if only 5 could be started, gUciThreads becomes 6 and not
  // the 8 asked for.
  const bool made = SetHelperThreadCount(threads - 1);
  gUciThreads = HelperThreadCount() + 1;
  return made;
#endif
}

namespace {

// A check's value, or an info string that says why it stays.
void SetCheckValue(const UciOption& option, std::string_view valueText, bool& setting) {
  if (SameWordIgnoringCase(valueText, "true")) {
    setting = true;
  } else if (SameWordIgnoringCase(valueText, "false")) {
    setting = false;
  } else {
    UciSendInfoString(std::string(option.name) + " must be true or false, not " + std::string(valueText) +
                      "; it stays " + (setting ? "true" : "false"));
  }
}

// A spin's value within the record's range, or an info string that says why it stays.
void SetSpinValue(const UciOption& option, std::string_view valueText, int& setting) {
  int64_t value = 0;
  // The range is checked on the 64-bit value, before the cast. Narrowed first, 4294967297 would
  // turn into 1 and pass. A number outside the range is refused, not moved to the nearest bound.
  if (!ParseInteger(valueText, value) || value < option.min || value > option.max) {
    UciSendInfoString(std::string(option.name) + " must be a number from " + std::to_string(option.min) + " to " +
                      std::to_string(option.max) + ", not " + std::string(valueText) + "; it stays " +
                      std::to_string(setting));
    return;
  }
  setting = static_cast<int>(value);
}

std::string CheckText(bool value) { return value ? "true" : "false"; }

// A limited strength is a number of visits on one thread: the helpers wait.
void SayLimitedStrengthThreads() {
  // Both the Threads and the UCI_LimitStrength setter call this, so the note comes whichever of
  // the two the GUI sends first. gUciThreads keeps its value, and the full number is there again
  // once the limit is switched off.
  if (gUciLimitStrength && gUciThreads > 1)
    UciSendInfoString("UCI_LimitStrength: searching on one thread of " + std::to_string(gUciThreads) +
                      " while it is on");
}

// The setters, one per option, and what each option holds.

void SetHash(const UciOption& option, std::string_view valueText) {
  // Does the check of SetSpinValue by itself because no variable holds the hash size: the value in
  // use is worked out from the table.
  int64_t value = 0;
  if (!ParseInteger(valueText, value) || value < option.min || value > option.max) {
    UciSendInfoString("Hash must be a number of MiB from " + std::to_string(option.min) + " to " +
                      std::to_string(option.max) + ", not " + std::string(valueText) + "; the table stays at " +
                      std::to_string(CurrentHashMebibytes()) + " MiB");
    return;
  }
  const int mebibytes = static_cast<int>(value);
  // The size in the message is read from the table after the attempt, so it is the size really in
  // use.
  if (!ResizeTranspositionTable(mebibytes)) {
    UciSendInfoString("Hash: no memory for " + std::to_string(mebibytes) + " MiB; the table stays at " +
                      std::to_string(CurrentHashMebibytes()) + " MiB");
  }
}
std::string CurrentHash() { return std::to_string(CurrentHashMebibytes()); }

// A button ignores any value.
void ClearHash(const UciOption&, std::string_view) { ClearTranspositionTable(); }

void SetPonder(const UciOption& option, std::string_view value) { SetCheckValue(option, value, gUciPonder); }
std::string CurrentPonder() { return CheckText(gUciPonder); }

void SetOwnBook(const UciOption& option, std::string_view value) { SetCheckValue(option, value, gUciOwnBook); }
std::string CurrentOwnBook() { return CheckText(gUciOwnBook); }

void SetMultiPV(const UciOption& option, std::string_view value) { SetSpinValue(option, value, gUciMultiPV); }
std::string CurrentMultiPV() { return std::to_string(gUciMultiPV); }

void SetMoveOverhead(const UciOption& option, std::string_view value) {
  SetSpinValue(option, value, gUciMoveOverheadMs);
}
std::string CurrentMoveOverhead() { return std::to_string(gUciMoveOverheadMs); }

void SetThreads(const UciOption& option, std::string_view value) {
  // SetSpinValue works on a copy, so that gUciThreads is written by SetSearchThreads alone, which
  // knows how many threads really run. A refused value leaves the copy equal to the setting, and
  // the helpers are not touched.
  int threads = gUciThreads;
  SetSpinValue(option, value, threads);
  if (threads != gUciThreads && !SetSearchThreads(threads)) {
    // gUciThreads already holds the number reached: with 64 asked for and 12 running, this says
    // "no more than 12".
    UciSendInfoString("Threads: no more than " + std::to_string(gUciThreads) + " threads could be started");
  }
  SayLimitedStrengthThreads();
}
std::string CurrentThreads() { return std::to_string(gUciThreads); }

// The protocol's own check options that change nothing here: taken without a
// word, though the value must still be true or false (a missing one is not).
void TakeIgnoredCheck(const UciOption& option, std::string_view value) {
  // The setter needs somewhere to write. Starting from false makes the message for a bad value end
  // in "it stays false".
  bool ignored = false;
  SetCheckValue(option, value, ignored);
}

// The protocol's own text options that change nothing here: any value, even none.
void TakeIgnoredText(const UciOption&, std::string_view) {}

// The reader for options that hold no value. It exists because EveryOptionIsWhole accepts no
// record without a reader.
std::string NoValue() { return ""; }

void SetChess960(const UciOption& option, std::string_view value) {
  SetCheckValue(option, value, gUciChess960);
  // Also runs after a refused value, when it only passes on the old setting again.
  WriteCastlingKingTakesRook(gUciChess960);
}
std::string CurrentChess960() { return CheckText(gUciChess960); }

void SetShowWdl(const UciOption& option, std::string_view value) { SetCheckValue(option, value, gUciShowWdl); }
std::string CurrentShowWdl() { return CheckText(gUciShowWdl); }

void SetLimitStrength(const UciOption& option, std::string_view value) {
  SetCheckValue(option, value, gUciLimitStrength);
  SayLimitedStrengthThreads();
}
std::string CurrentLimitStrength() { return CheckText(gUciLimitStrength); }

void SetElo(const UciOption& option, std::string_view value) { SetSpinValue(option, value, gUciElo); }
std::string CurrentElo() { return std::to_string(gUciElo); }

// An empty path turns the tables off.
void SetSyzygyPathOption(const UciOption&, std::string_view value) { SetSyzygyPath(std::string(value)); }
// An empty path is shown as "<empty>", the same text the record gives as its default.
std::string CurrentSyzygyPath() { return gUciSyzygyPath.empty() ? "<empty>" : gUciSyzygyPath; }

void SetSyzygyProbeDepth(const UciOption& option, std::string_view value) {
  SetSpinValue(option, value, gUciSyzygyProbeDepth);
  // The two setters below end in the same call. After a refused value it applies the setting that
  // stayed.
  ApplyTablebaseSettings();
}
std::string CurrentSyzygyProbeDepth() { return std::to_string(gUciSyzygyProbeDepth); }

void SetSyzygy50MoveRule(const UciOption& option, std::string_view value) {
  SetCheckValue(option, value, gUciSyzygy50MoveRule);
  ApplyTablebaseSettings();
}
std::string CurrentSyzygy50MoveRule() { return CheckText(gUciSyzygy50MoveRule); }

void SetSyzygyProbeLimit(const UciOption& option, std::string_view value) {
  SetSpinValue(option, value, gUciSyzygyProbeLimit);
  ApplyTablebaseSettings();
}
std::string CurrentSyzygyProbeLimit() { return std::to_string(gUciSyzygyProbeLimit); }

void SetEvaluation(const UciOption&, std::string_view value) {
  if (SameWordIgnoringCase(value, "network")) {
    // The wish is recorded even when there is no network to use. The info string tells the user
    // so, and the next accepted EvalFile brings the network in.
    sNetworkAsked = true;
    SettleEvaluationMode();
    if (!gNetworkLoaded) {
      UciSendInfoString("Evaluation network: no network is in use (" + sNetworkRefusal +
                        "); the evaluation is classic until one is accepted");
    }
  } else if (SameWordIgnoringCase(value, "classic")) {
    sNetworkAsked = false;
    SettleEvaluationMode();
  } else {
    // Names the evaluation in use, which is classic while the network is wanted but not loaded.
    // CurrentEvaluation below answers with the wish instead, so the two can differ.
    UciSendInfoString("Evaluation must be network or classic, not " + std::string(value) + "; it stays " +
                      (gEvaluationMode == EvaluationNetwork ? "network" : "classic"));
  }
}
std::string CurrentEvaluation() { return sNetworkAsked ? "network" : "classic"; }

// An empty value is the built-in network.
void SetEvalFileOption(const UciOption&, std::string_view value) { SetEvalFile(std::string(value)); }
std::string CurrentEvalFile() { return gUciEvalFile; }

// The order here is the order of the option lines after "uci" and of the rows in the
// documentation. Names must differ in more than case, since FindUciOption takes the first match. A
// meaning goes into a Markdown row as it stands, so a vertical bar in it would split the cell.
constexpr UciOption kUciOptions[] = {
    {.name = "Hash", .kind = UciSpin,
     .defaultValue = kDefaultHashMebibytes, .min = kMinHashMebibytes, .max = kMaxHashMebibytes,
     .set = SetHash, .current = CurrentHash,
     .meaning = "table size in MiB, any size the machine can hold (a power of two indexes by the key's low bits, "
                "any other size by the high half of key × buckets); a size that cannot be allocated keeps the old "
                "table and says so"},
    {.name = "Clear Hash", .kind = UciButton, .form = UciValueAnyWord,
     .set = ClearHash, .current = NoValue,
     .meaning = "empties the table"},
    {.name = "Ponder", .kind = UciCheck, .defaultText = "false",
     .set = SetPonder, .current = CurrentPonder,
     .meaning = "the GUI may let the engine think on the opponent's time"},
    {.name = "OwnBook", .kind = UciCheck, .defaultText = "true",
     .set = SetOwnBook, .current = CurrentOwnBook,
     .meaning = "answer from the internal opening book (or `book_big.qbk` beside the executable) under a clock "
                "or a move time"},
    {.name = "MultiPV", .kind = UciSpin,
     .defaultValue = 1, .min = 1, .max = kMaxMultiPV,
     .set = SetMultiPV, .current = CurrentMultiPV,
     .meaning = "the best N root moves, each with its own line"},
    {.name = "Move Overhead", .kind = UciSpin,
     .defaultValue = kDefaultMoveOverheadMs, .min = 0, .max = kMaxMoveOverheadMs,
     .set = SetMoveOverhead, .current = CurrentMoveOverhead,
     .meaning = "milliseconds kept back for every move still to play, for the GUI's and the pipe's delay, until "
                "the engine has learnt what the GUI really charges (below); set to anything but 80, the least it "
                "keeps back"},
    {.name = "Threads", .kind = UciSpin,
     .defaultValue = 1, .min = 1, .max = kMaxThreads,
     .set = SetThreads, .current = CurrentThreads,
     .meaning = "searches of the same position on that many threads, sharing the table"},
    {.name = "UCI_AnalyseMode", .kind = UciCheck, .form = UciValueAnyWord, .defaultText = "false",
     .set = TakeIgnoredCheck, .current = NoValue,
     .meaning = "accepted; the engine analyses and plays alike"},
    {.name = "UCI_Chess960", .kind = UciCheck, .defaultText = "false",
     .set = SetChess960, .current = CurrentChess960,
     .meaning = "castling written as the king taking its own rook (`e1h1`, `b1a1`); off, as the king's "
                "two-square step (`e1g1`) where the rooks start in the corners and the king on e1/e8"},
    {.name = "UCI_ShowWDL", .kind = UciCheck, .defaultText = "false",
     .set = SetShowWdl, .current = CurrentShowWdl,
     .meaning = "every score line adds `wdl W D L`, the chances in per mille of a win, a draw and a loss behind "
                "the score (below)"},
    {.name = "UCI_LimitStrength", .kind = UciCheck, .defaultText = "false",
     .set = SetLimitStrength, .current = CurrentLimitStrength,
     .meaning = "play at the strength of UCI_Elo, on one thread (below)"},
    {.name = "UCI_Elo", .kind = UciSpin,
     .defaultValue = kDefaultUciElo, .min = kMinUciElo, .max = kMaxUciElo,
     .set = SetElo, .current = CurrentElo,
     .meaning = "the strength on the scale of Debian's Stockfish `UCI_Elo`; counts only while UCI_LimitStrength "
                "is on"},
    {.name = "SyzygyPath", .kind = UciString, .form = UciValueExactText, .defaultText = "<empty>",
     .set = SetSyzygyPathOption, .current = CurrentSyzygyPath,
     .meaning = "folders of Syzygy endgame tables, separated by `:`; setting it loads them once"},
    {.name = "SyzygyProbeDepth", .kind = UciSpin,
     .defaultValue = 1, .min = 1, .max = kMaxSyzygyProbeDepth,
     .set = SetSyzygyProbeDepth, .current = CurrentSyzygyProbeDepth,
     .meaning = "the least remaining depth at which the search asks the tables"},
    {.name = "Syzygy50MoveRule", .kind = UciCheck, .defaultText = "true",
     .set = SetSyzygy50MoveRule, .current = CurrentSyzygy50MoveRule,
     .meaning = "cursed wins and blessed losses count as draws (false: as wins and losses)"},
    {.name = "SyzygyProbeLimit", .kind = UciSpin,
     .defaultValue = kMaxSyzygyProbeLimit, .min = 0, .max = kMaxSyzygyProbeLimit,
     .set = SetSyzygyProbeLimit, .current = CurrentSyzygyProbeLimit,
     .meaning = "positions with more men are never probed"},
    {.name = "Evaluation", .kind = UciCombo,
     .defaultText = kDefaultUciEvaluation == EvaluationNetwork ? "network" : "classic",
     .choices = {"network", "classic"},
     .set = SetEvaluation, .current = CurrentEvaluation,
     .meaning = "the static evaluation of the search: the evaluation network, or the console game's classic "
                "evaluation"},
    {.name = "EvalFile", .kind = UciString, .form = UciValueExactText,
     .defaultText = kBuiltinEvalFile,
     .set = SetEvalFileOption, .current = CurrentEvalFile,
     .meaning = "the network file; `<empty>` or an empty value is the network built into the program"},
    // The protocol's other options, taken where they change nothing and not announced.
    {.name = "UCI_ShowCurrLine", .kind = UciCheck, .form = UciValueAnyWord, .listed = false,
     .defaultText = "false", .set = TakeIgnoredCheck, .current = NoValue},
    {.name = "UCI_ShowRefutations", .kind = UciCheck, .form = UciValueAnyWord, .listed = false,
     .defaultText = "false", .set = TakeIgnoredCheck, .current = NoValue},
    {.name = "UCI_Opponent", .kind = UciString, .form = UciValueAnyWord, .listed = false,
     .set = TakeIgnoredText, .current = NoValue},
    {.name = "UCI_EngineAbout", .kind = UciString, .form = UciValueAnyWord, .listed = false,
     .set = TakeIgnoredText, .current = NoValue},
    {.name = "UCI_SetPositionValue", .kind = UciString, .form = UciValueAnyWord, .listed = false,
     .set = TakeIgnoredText, .current = NoValue},
};

// Works at compile time, where std::strcmp cannot be called in a constant expression. The loop
// stops at the first difference or at the end of a: for "net" and "network" it compares the end of
// the first with "w" and gives false.
constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// A record without its own setter would have no way to take its value: none
// compiles. Nor does a default outside its range or choices.
constexpr bool EveryOptionIsWhole() {
  for (const UciOption& option : kUciOptions) {
    // The unlisted records give no meaning of their own and pass because the default in UciOption
    // is not null.
    if (option.set == nullptr || option.current == nullptr || option.meaning == nullptr) return false;
    if (option.kind == UciSpin && (option.defaultValue < option.min || option.defaultValue > option.max)) {
      return false;
    }
    // Options other than combos start as chosen, so the loop cannot fail them. A combo passes only
    // if its default equals one of its choices, which end at the first null or at kMaxUciChoices.
    bool chosen = option.kind != UciCombo;
    for (int i = 0; i < kMaxUciChoices && option.choices[i] != nullptr; ++i) {
      chosen = chosen || SameText(option.defaultText, option.choices[i]);
    }
    if (!chosen) return false;
  }
  return true;
}
static_assert(EveryOptionIsWhole(), "every option has its setter, its reader and a default it allows");

}  // namespace

// The table itself is local to this file; other code sees it through this span. It lives as long
// as the program, so a pointer from FindUciOption stays valid.
const std::span<const UciOption> gUciOptions(kUciOptions);

const UciOption* FindUciOption(std::string_view name) {
  for (const UciOption& option : gUciOptions) {
    // Case is ignored, so "hash" finds Hash. Spaces must match exactly, which works because
    // ReadSetoptionWords joins the words of a name with single ones.
    if (SameWordIgnoringCase(name, option.name)) return &option;
  }
  return nullptr;
}

namespace {

const char* KindWord(UciOptionKind kind) {
  // Indexed by the kind, so the words must stand in the order of the UciOptionKind values. A new
  // kind needs its word at the same place.
  static const char* const kWords[] = {"spin", "check", "combo", "string", "button"};
  return kWords[kind];
}

// "option name Hash type spin default 32 min 1 max 33554432" and the like.
std::string OptionLine(const UciOption& option) {
  std::string line = std::string("option name ") + option.name + " type " + KindWord(option.kind);
  if (option.kind == UciSpin) {
    line += " default " + std::to_string(option.defaultValue) + " min " + std::to_string(option.min) + " max " +
            std::to_string(option.max);
  } else if (option.kind != UciButton) {
    line += std::string(" default ") + option.defaultText;
  }
  // Adds nothing for options without choices, because the first entry is then null.
  for (int i = 0; i < kMaxUciChoices && option.choices[i] != nullptr; ++i) {
    line += std::string(" var ") + option.choices[i];
  }
  return line;
}

}  // namespace

void SendUciIdentification() {
  UciSendLine(std::string("id name ") + kEngineName);
  UciSendLine(std::string("id author ") + kEngineAuthor);
  for (const UciOption& option : gUciOptions) {
    // An unlisted option is still accepted by SetUciOption; it is only not announced.
    if (option.listed) UciSendLine(OptionLine(option));
  }
  // Must come last: a GUI takes it as the end of the option list.
  UciSendLine("uciok");
}

namespace {

// The docs' Kind column: "spin 1–32", "combo network, classic", "check".
std::string KindCell(const UciOption& option) {
  std::string cell = KindWord(option.kind);
  if (option.kind == UciSpin) {
    cell += ' ';
    cell += std::to_string(option.min);
    cell += "–";
    cell += std::to_string(option.max);
  }
  for (int i = 0; i < kMaxUciChoices && option.choices[i] != nullptr; ++i) {
    cell += i == 0 ? " " : ", ";
    cell += option.choices[i];
  }
  return cell;
}

// The docs' Default column: a string's default as code, nothing for a button.
std::string DefaultCell(const UciOption& option) {
  if (option.kind == UciSpin) return std::to_string(option.defaultValue);
  if (option.kind == UciButton) return "";
  if (option.kind == UciString) return std::string("`") + option.defaultText + "`";
  return option.defaultText;
}

std::string MarkdownRow(const std::string (&cells)[4]) {
  std::string row = "|";
  // An empty cell becomes one space, not two. Clear Hash has no default, so its row reads "| Clear
  // Hash | button | | empties the table |".
  for (const std::string& cell : cells) row += (cell.empty() ? std::string(" ") : " " + cell + " ") + "|";
  return row + "\n";
}

}  // namespace

std::string UciOptionsMarkdown() {
  std::string table = MarkdownRow({"Option", "Kind", "Default", "Meaning"}) + "|---|---|---|---|\n";
  for (const UciOption& option : gUciOptions) {
    if (option.listed) table += MarkdownRow({option.name, KindCell(option), DefaultCell(option), option.meaning});
  }
  return table;
}

namespace {

// The words of "name <name, may hold spaces> [value <value, kept as written>]".
struct SetoptionWords {
  // False when the text does not begin with the word "name"; the other two fields are then empty.
  bool named;
  std::string name;
  // A view into the text given to ReadSetoptionWords, so it must not outlive that text.
  std::string_view exactValue;  // every byte after "value " ("" without a value)
};

// The first word "value" ends the name, and later ones belong to the value. "name Clear   Hash"
// gives the name "Clear Hash", while "name SyzygyPath value /a  b" keeps both spaces in "/a  b".
// The words "name" and "value" themselves must be in lower case.
SetoptionWords ReadSetoptionWords(std::string_view text) {
  SetoptionWords read{false, "", {}};
  const std::vector<std::string_view> words = SplitWords(text);
  if (words.empty() || words[0] != "name") return read;
  read.named = true;
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "value") {
      // The words are views into `text`: the value is the rest of it after one blank.
      size_t start = static_cast<size_t>(words[i].data() - text.data()) + words[i].size();
      // Skips one blank and no more, so a second one counts as part of the value. If "value" ends
      // the text, start equals its size and substr gives an empty view.
      if (start < text.size()) ++start;
      read.exactValue = text.substr(start);
      break;
    }
    if (!read.name.empty()) read.name += ' ';
    read.name += words[i];
  }
  return read;
}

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
  // Removed before the split because an exact-text value is not trimmed later, and the carriage
  // return would end up in the path.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const SetoptionWords words = ReadSetoptionWords(text);
  if (!words.named) {
    UciSendInfoString("setoption: expected name");
    return;
  }
  const UciOption* option = FindUciOption(words.name);
  if (option == nullptr) {
    UciSendInfoString("setoption: no option named " + (words.name.empty() ? std::string("(none)") : words.name));
    return;
  }
  const std::string_view value = option->form == UciValueExactText ? words.exactValue : TrimBlanks(words.exactValue);
  // Only options that need a word are stopped here. For the others an empty value has a use: Clear
  // Hash ignores it, EvalFile takes the built-in network and SyzygyPath turns the tables off.
  if (value.empty() && option->form == UciValueWord) {
    UciSendInfoString(std::string("setoption ") + option->name + ": the value is missing");
    return;
  }
  // The value is a view into the command line. The setters that pass text on make a std::string of
  // it first.
  option->set(*option, value);
}

bool ResizeTranspositionTable(int mebibytes) { return TryAllocateTranspositionTable(mebibytes); }

int CurrentHashMebibytes() {
  // Without a table the size is 0, and the messages of SetHash can still be written.
  if (sTT == nullptr) return 0;
  // Four entries, one bucket's worth, are taken off the byte count before the division rounds down
  // to whole MiB.
  return static_cast<int>((sTTSizeBytes - 4 * sizeof(TTEntry)) / (1024 * 1024));
}

// Keeps old entries from looking new. An age is compared in 8 bits, so a difference wraps at 256
// and a very old entry would seem fresh again. Each call walks one slice of the table, chosen by
// the clock, and moves entries older than kAgeCeiling back to exactly that age. With the clock
// moving one step per search, an entry ages up to kAgeSlices steps between visits, so kAgeCeiling
// + kAgeSlices must stay below 256.
void AgeTableBeforeSearch() {
  const uint64_t entries = sTTBucketCount * 4;  // every addressed entry
  const uint64_t slice = sTTClock % kAgeSlices;
  // Multiplying before dividing makes each slice end where the next begins, and the last one end
  // at the last entry. If 1000 entries were cut into 16 slices, the first would be 0 to 61, the
  // second would start at 62 and the last would run from 937 to 999.
  const uint64_t end = entries * (slice + 1) / kAgeSlices;
  // Wraps in 8 bits like the clock: for a clock of 10 and a ceiling of 200 it would be 66. An
  // entry given this age is exactly at the ceiling, so it does not pass the test below again at
  // the same clock.
  const uint8_t oldest = static_cast<uint8_t>(sTTClock - kAgeCeiling);
  for (uint64_t i = entries * slice / kAgeSlices; i < end; ++i) {
    TTEntry& entry = sTT[i];
    const uint64_t data = TTLoadData(entry);
    // The subtraction is done in int, so the cast is needed to get the distance round the wrap:
    // clock 10 and age 250 give -240, which becomes 16.
    if (static_cast<uint8_t>(sTTClock - TTDataAge(data)) > kAgeCeiling) {
      // Both words, so that the entry still passes its key check.
      TTWrite(entry, TTLoadKey(entry, data), TTDataWithAge(data, oldest));
    }
  }
}

// Looks at the first 1000 entries as a sample of the whole table, which keeps it cheap enough to
// call during a search. The table must be allocated, because the sample size is the divisor at the
// end.
int HashfullPermille() {
  const uint64_t entries = sTTBucketCount * 4;
  const uint64_t sample = entries < 1000 ? entries : 1000;
  uint64_t used = 0;
  for (uint64_t i = 0; i < sample; ++i) {
    // Key 0 is an entry never written (a real position with key 0 is not to be expected).
    const TTSlot slot = ReadTTSlot(sTT[i]);
    // Entries left from earlier clock values fill their slots but are not counted, so the figure
    // tells how much the current search has written or refreshed.
    if (slot.key != 0 && slot.age == sTTClock) ++used;
  }
  // Scales a table smaller than the sample: 100 used of 400 entries gives 250.
  return static_cast<int>(used * 1000 / sample);
}
