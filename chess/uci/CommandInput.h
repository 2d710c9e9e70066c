// Reading commands: the engine's one line reader, the words of a line, the
// words of "go", and the lines a running search answers itself.
//
// The reader reads the input descriptor with its own buffer, so that a line
// that arrived in the same read as another (a "stop" right behind its "go")
// is never hidden in a stdio buffer: the command loop and the search's poll
// hook look at the same queue.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"
#include "Clock.h"

struct InputLine {
  std::string text;       // without the line break (and without a trailing carriage return)
  bool tooLong;           // the line exceeded kMaxInputLineBytes; text is empty
  MonotonicTime arrived;  // when the read that completed it returned: a GUI's clock runs from here
  double arrivedMicros;   // the same moment on the microsecond clock
};

// A game's move list is the longest line a GUI sends; this leaves room for
// tens of thousands of moves while keeping garbage input from eating memory.
constexpr size_t kMaxInputLineBytes = 1 << 22;

// Standard input (0) by default; tests read from a pipe of their own. A new
// input starts a new session: nothing queued, no quit seen.
void UciInputUseDescriptor(int fd);
// Lines received and not yet taken, oldest first.
std::deque<InputLine>& UciInputQueue();
// Reads what is waiting without blocking and queues every complete line.
void UciInputPoll();
// Waits until at least one more line is queued or the input has ended.
void UciInputWaitForMore();
// True once the input has ended; lines already queued remain.
bool UciInputEnded();
// The next line, waiting for it when the queue is empty; false when the
// input has ended and nothing is left.
bool UciInputNextLine(InputLine& line);

// The words of a line; spaces, tabs and a trailing carriage return separate them.
std::vector<std::string_view> SplitWords(std::string_view line);
// A decimal integer with an optional sign, nothing else; false on overflow of int64.
bool ParseInteger(std::string_view word, int64_t& value);
// The same shape, a value past int64 clamped to INT64_MAX or INT64_MIN.
bool ParseClampedInteger(std::string_view word, int64_t& value);
// Case-insensitive equality of two ASCII texts.
bool SameWordIgnoringCase(std::string_view a, std::string_view b);
// Whether `word` is shaped like a move in long algebraic notation: four
// characters file-rank-file-rank and an optional fifth, n, b, r or q in
// either case. Writes the move (order 0).
bool ParseLANShape(std::string_view word, Move& move);

// What a "go" asks for.
struct GoRequest {
  int64_t time[2] = {-1, -1};     // by colour (Black 0, White 1): ms on the clock, -1 = not given
  int64_t increment[2] = {0, 0};  // ms added per move
  int64_t movesToGo = 0;          // 0 = not given
  int64_t moveTime = -1;          // -1 = not given
  int64_t depth = 0;              // 0 = not given
  int64_t nodes = 0;              // 0 = not given
  int64_t mate = 0;               // mate in this many moves or fewer; 0 = not given
  bool infinite = false;
  bool ponder = false;
  bool anyLimit = false;                 // some limit word was given, or a word was left out
  std::vector<std::string> searchMoves;  // as written; legality is the position's business
};

// The words after "go". A word that is unknown, a number word without a
// number and a depth, nodes or mate below 1 are left out, each with its fault
// in `faults` ("go: ..."); the rest is read. A number past int64 is clamped,
// a negative clock time counts as 0. "searchmoves" takes the move-shaped
// words after it. A word left out counts as a limit asked for, so that a go
// whose limits were all left out is planned with the fallback limit rather
// than waiting for a stop. True when nothing was left out.
bool ParseGo(const std::vector<std::string_view>& words, GoRequest& go, std::vector<std::string>& faults);

// While a search runs, its poll hook serves the queue as each line is read:
// "isready" is answered wherever it stands; "stop", and "ponderhit" while a
// ponder search has not had one, belong to the running search only when no
// "go" stands before them (later ones wait for the searches they follow);
// a "go" ends the running search as a "stop" would (and waits for its
// bestmove); "quit" anywhere ends the search, and the lines queued before it are
// dropped: the program ends with the bestmove. The end of the input is a
// quit after the last line. Every other line waits for the bestmove.
// Commands are known by their first word, as the command loop knows them.
//
// Starts serving for a new search: no stop, no ponderhit, and whatever is
// already queued looked at (a "stop" right behind the "go").
void BeginServingSearchInput(bool pondering);
// Reads and serves waiting lines; with `wait` blocks until one arrives.
void ServeInputDuringSearch(bool wait);
// A stop, or a go that must wait for this search.
bool StopRequested();
// A stop line alone (a go perft runs on past a go that waits for it).
bool StopLineArrived();
bool QuitRequested();
// Whether the ponder search has had its ponderhit, and when it arrived.
bool PonderhitArrived();
MonotonicTime PonderhitArrivalTime();
