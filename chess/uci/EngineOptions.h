// The engine's options: the "uci" greeting that lists them, "setoption", and
// the transposition table that Hash and Clear Hash govern.
//
// gUciOptions (EngineOptions.cpp) is the one list of options: each record's
// name, kind, default, range or choices, setter and meaning. The "uci" lines,
// the setoption dispatch and the option table of docs/engine.md
// (UciOptionsMarkdown) are all made from it. Names are matched in any case; a
// name that is no record's is refused and reaches no setter. The protocol's
// options that change nothing here are records too, taken without a reply
// but left out of the "uci" lines. Evaluation starts as the built-in network
// (kDefaultUciEvaluation); while no network is in use (the built-in one
// refused and no EvalFile accepted) it falls back to classic, with an info
// string saying why, until a network is accepted.
// A value that is refused is reported as an info string and changes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "NetworkEvaluate.h"
#include "Search.h"
#include "TranspositionTable.h"

constexpr const char* kEngineName = "Quenlark";
constexpr const char* kEngineAuthor = "the Quenlark developers";
constexpr int kDefaultHashMebibytes = 32;
constexpr int kMinHashMebibytes = 1;
constexpr int kMaxHashMebibytes = 33554432;  // 32 TiB
constexpr int kMaxMultiPV = kMaxRootLines;
constexpr int kMaxThreads = 128;

extern bool gUciOwnBook;
extern bool gUciPonder;
extern int gUciMultiPV;
extern int gUciMoveOverheadMs;
extern int gUciThreads;
extern bool gUciChess960;
extern bool gUciShowWdl;
// The network in use: kBuiltinEvalFile or the path it was read from.
extern std::string gUciEvalFile;
constexpr const char* kBuiltinEvalFile = "<empty>";
// Evaluation when the engine starts: the built-in network, which beats the classic one.
constexpr EvaluationMode kDefaultUciEvaluation = EvaluationNetwork;

// Every option back to its default (the table keeps its size and entries).
void ResetUciOptions();

// The main thread and threads - 1 helpers, made now; no search may run.
// False when fewer could be started (gUciThreads then says how many). In
// the fuzzing build the setting is kept but every search stays on one thread.
bool SetSearchThreads(int threads);

// Puts the network of `value` (a path, or <empty> or "" for the built-in one)
// in use; no search may run. Returns "" or the info string that says why it
// was refused (and, when no network is left, that the evaluation is classic).
std::string UseEvalFile(const std::string& value);
// UseEvalFile, sending its info string; false when the network was refused.
bool SetEvalFile(const std::string& value);
// Evaluation and EvalFile as a starting engine has them: the built-in network,
// or the classic evaluation when it is refused. Returns "" or why, as UseEvalFile.
std::string StartUpEvaluation();

enum UciOptionKind : uint8_t { UciSpin, UciCheck, UciCombo, UciString, UciButton };

// What setoption hands an option's setter.
enum UciValueForm : uint8_t {
  UciValueWord,       // the value without its surrounding blanks; a missing one is refused
  UciValueAnyWord,    // the same, a missing value handed on as ""
  UciValueExactText,  // every byte after "value " (a path); a missing value handed on as ""
};

constexpr int kMaxUciChoices = 4;

// A record leaves out what its kind has not (a check has no range, a button no default).
struct UciOption {
  const char* name;
  UciOptionKind kind;
  UciValueForm form = UciValueWord;
  bool listed = true;         // in the "uci" answer and the docs' table
  int defaultValue = 0;       // a spin's, with its range
  int min = 0;
  int max = 0;
  const char* defaultText = "";  // a check's, combo's or string's, as the "uci" line writes it
  const char* choices[kMaxUciChoices] = {};  // a combo's, the first nullptr ending them
  // Applies a value (refusing it with an info string); the record gives the name and range.
  void (*set)(const UciOption& option, std::string_view value) = nullptr;
  // The value in use, as setoption writes it ("" for a button or an option that holds none).
  std::string (*current)() = nullptr;
  const char* meaning = "";  // the docs' Meaning column
};

// Every option, in the order of the "uci" lines.
extern const std::span<const UciOption> gUciOptions;

// The record named `name` in any case, or nullptr.
const UciOption* FindUciOption(std::string_view name);

// The reply to "uci": id lines, one line per listed option, "uciok".
void SendUciIdentification();

// The docs' option table (heading, rule and one row per listed option), as
// docs/engine.md holds it; "quenlark-uci options-markdown" prints it.
std::string UciOptionsMarkdown();

// The text after "setoption": "name <name> [value <value>]", handed to the
// named record's setter in the record's UciValueForm (a path's text exactly,
// blanks and all).
void SetUciOption(std::string_view text);

// Puts a cleared table of `mebibytes` (a power of two) in place. False when
// the block cannot be had; the old table then stays as it was.
bool ResizeTranspositionTable(int mebibytes);
// Mebibytes of the table now in place (0 when there is none).
int CurrentHashMebibytes();

// The table lives through the game: "ucinewgame" and Clear Hash empty it,
// nothing else does. Every search advances the table's 8-bit age clock, and
// an entry's age in searches is (clock - its age) mod 256, so an entry left
// alone for 256 searches would pass for a fresh one. Before each search one
// of kAgeSlices slices of the table is swept and every entry more than
// kAgeCeiling searches old is made exactly that old: each entry is swept at
// once in every kAgeSlices searches, so none is ever seen older than
// kAgeCeiling + kAgeSlices < 256 and the oldest stay the first replaced.
constexpr int kAgeSlices = 64;
constexpr int kAgeCeiling = 128;
static_assert(kAgeCeiling + kAgeSlices < 256, "an entry's age never wraps");
void AgeTableBeforeSearch();

// Permille of the first 1000 entries written or found by the current search.
int HashfullPermille();
