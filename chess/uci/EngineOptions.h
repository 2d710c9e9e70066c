// The engine's options: the "uci" greeting that lists them, "setoption", and
// the transposition table that Hash and Clear Hash govern.
//
// Options (names case-insensitive):
//   Hash          spin 1-33554432 MiB, default 32, any size the machine can hold
//   Clear Hash    button
//   Ponder        check, default false: the GUI may send "go ponder"
//   OwnBook       check, default true: answer from the opening book (the
//                 internal one, or "book_big.qbk" beside the executable)
//                 whenever the position is in it and the search runs under a
//                 clock or a move time
//   MultiPV       spin 1-32, default 1: the best N root moves, each its own line
//   Move Overhead spin 0-5000 ms, default kDefaultMoveOverheadMs (TimePlan.h)
//   Threads       spin 1-128, default 1: searches of the same position on that
//                 many threads, sharing the table (HelperThreads.h)
//   UCI_Chess960  check, default false: castling written as the king taking
//                 its own rook (e1h1) in every position; off, as the king's
//                 two-square step (e1g1) where the rooks start in the corners
//                 and the king on the e-file, king-takes-rook elsewhere. Both
//                 ways the king-takes-rook form is read.
//   UCI_AnalyseMode check, default false: announced, and changes nothing
//   UCI_ShowWDL   check, default false: every score line adds "wdl W D L",
//                 the per-mille chances behind the score (WdlModel.h)
//   UCI_LimitStrength check, default false: play at the strength of UCI_Elo,
//                 on one thread (LimitedStrength.h)
//   UCI_Elo       spin kMinUciElo-kMaxUciElo, default kDefaultUciElo: counts
//                 only while UCI_LimitStrength is on
// The protocol's other options are accepted without a reply where they
// change nothing: UCI_ShowCurrLine and UCI_ShowRefutations (check values),
// UCI_Opponent, UCI_EngineAbout and UCI_SetPositionValue (any value).
//   SyzygyPath, SyzygyProbeDepth, Syzygy50MoveRule, SyzygyProbeLimit: the
//                 endgame tables (EngineTablebases.h)
//   Evaluation    combo network | classic, default network: the static
//                 evaluation of the search (classic is the console game's).
//                 While no network is in use (the built-in one refused and no
//                 EvalFile accepted) network falls back to classic, with an
//                 info string saying why, until a network is accepted.
//   EvalFile      string, default <empty>: the network file; <empty> or an
//                 empty value is the one built into the program. A file that
//                 is refused leaves the network in use as it was.
// A value that is refused is reported as an info string and changes nothing.
#pragma once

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

// The reply to "uci": id lines, one line per option, "uciok".
void SendUciIdentification();

// The text after "setoption": "name <name> [value <value>]". A path option
// (EvalFile, SyzygyPath) keeps its value's text exactly, blanks and all.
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
