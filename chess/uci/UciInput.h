// The engine's one line reader. It reads the input descriptor itself, with
// its own buffer, so that a line that arrived in the same read as another
// (a "stop" right behind its "go") is never hidden in a stdio buffer: the
// command loop and the search's poll hook both look at the same queue.
#pragma once

#include <deque>
#include <string>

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

// Standard input (0) by default; tests read from a pipe of their own.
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
