#include "CommandInput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Lan.h"
#include "ProtocolOutput.h"

namespace {

int sDescriptor = 0;
std::deque<InputLine> sQueue;
std::string sPartial;      // bytes after the last line break
bool sDiscarding = false;  // inside a line that is already too long
bool sEnded = false;
MonotonicTime sReadAt = 0;  // when the bytes being absorbed were read
double sReadAtMicros = 0;

// What the lines served during a search asked for.
bool sPondering = false;
bool sStop = false;
bool sGoWaits = false;  // a go arrived during the search
// Not reset when a new search begins, only by UciInputUseDescriptor: a quit outlasts the search
// that saw it.
bool sQuit = false;
bool sPonderhit = false;
// Means something only while sPonderhit is true; it is not reset with it.
MonotonicTime sPonderhitAt = 0;

// A line that was too long is queued as well, with empty text, so the command loop can report it
// in its proper place.
void EndLine() {
  InputLine line;
  line.tooLong = sDiscarding;
  line.arrived = sReadAt;
  line.arrivedMicros = sReadAtMicros;
  if (!sDiscarding) {
    if (!sPartial.empty() && sPartial.back() == '\r') sPartial.pop_back();
    // Hands the buffer over without copying and leaves sPartial empty for the next line.
    line.text.swap(sPartial);
  }
  sPartial.clear();
  sDiscarding = false;
  sQueue.push_back(std::move(line));
}

void Absorb(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == '\n') {
      EndLine();
    } else if (!sDiscarding) {
      // A line of exactly the limit is still kept; one more byte drops it, and everything up to
      // the next line break is skipped.
      if (sPartial.size() >= kMaxInputLineBytes) {
        sDiscarding = true;
        sPartial.clear();
        // clear() keeps the capacity, so this asks for the megabytes of the dropped line to be
        // given back.
        sPartial.shrink_to_fit();
      } else {
        sPartial.push_back(c);
      }
    }
  }
}

// One read when the descriptor is readable within `timeoutMs` (-1: wait).
// Returns whether anything happened (bytes or the end of input).
bool ReadOnce(int timeoutMs) {
  if (sEnded) return false;
  // The returned events are not examined: poll also wakes for a hang-up or an error, and the
  // result of read() tells these apart from data.
  pollfd request{sDescriptor, POLLIN, 0};
  int ready = poll(&request, 1, timeoutMs);
  if (ready < 0) {
    // A signal is not an event of the input; the waiting caller simply loops and polls again.
    if (errno == EINTR) return false;
    ready = 1;  // let read() report the fault
  }
  if (ready == 0) return false;
  char bytes[65536];
  ssize_t n = read(sDescriptor, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // Taken before Absorb, so all lines completed by this read share one arrival time. A line split
  // over two reads gets the time of the second.
  sReadAt = MonotonicNow();
  sReadAtMicros = MicrosecondClock();
  if (n <= 0) {
    // A last line without its line break still counts.
    if (!sPartial.empty() || sDiscarding) EndLine();
    // A read error other than the two above ends the input just as a real end does. From here on
    // ReadOnce returns at once.
    sEnded = true;
    return true;
  }
  Absorb(bytes, static_cast<size_t>(n));
  return true;
}

}  // namespace

void UciInputUseDescriptor(int fd) {
  sDescriptor = fd;
  sQueue.clear();
  sPartial.clear();
  sDiscarding = false;
  sEnded = false;
  sStop = false;
  sGoWaits = false;
  sQuit = false;
  sPonderhit = false;
}

std::deque<InputLine>& UciInputQueue() { return sQueue; }

void UciInputPoll() {
  // Drain everything already there, but never wait.
  while (ReadOnce(0)) {
  }
}

void UciInputWaitForMore() {
  // Compares with the count at entry instead of testing for an empty queue, since during a search
  // the queue may hold lines that wait for the bestmove. One read may bring only part of a line,
  // hence the loop.
  size_t before = sQueue.size();
  while (!sEnded && sQueue.size() == before) ReadOnce(-1);
}

bool UciInputEnded() { return sEnded; }

bool UciInputNextLine(InputLine& line) {
  if (sQueue.empty()) UciInputWaitForMore();
  // Still empty after the wait means that the input has ended.
  if (sQueue.empty()) return false;
  line = std::move(sQueue.front());
  sQueue.pop_front();
  return true;
}

// The words are views into the caller's text, which must outlive them and stay unchanged.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Blanks at the end of the line leave an empty last word, which is skipped.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

namespace {

// The digits of `word` with an optional sign; `overflow` when past int64.
bool ReadInteger(std::string_view word, int64_t& value, bool& overflow) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
    negative = word[i] == '-';
    ++i;
  }
  // Refuses an empty word and a sign standing alone.
  if (i == word.size()) return false;
  uint64_t magnitude = 0;
  overflow = false;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return false;
    // Tested before multiplying, so the arithmetic cannot wrap. With 922337203685477580 read so
    // far, a 7 still fits and gives INT64_MAX, but for an 8 the bound drops to 922337203685477579
    // and overflow is set. The loop goes on after that, so a later non-digit still refuses the
    // word.
    if (magnitude > (static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(c - '0')) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
  }
  if (overflow) {
    value = negative ? INT64_MIN : INT64_MAX;
  } else {
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }
  return true;
}

}  // namespace

// Reads into a local first, so the caller's value changes only on success.
bool ParseInteger(std::string_view word, int64_t& value) {
  int64_t read = 0;
  bool overflow = false;
  if (!ReadInteger(word, read, overflow) || overflow) return false;
  value = read;
  return true;
}

bool ParseClampedInteger(std::string_view word, int64_t& value) {
  bool overflow = false;
  return ReadInteger(word, value, overflow);
}

bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ParseLANShape(std::string_view word, Move& move) {
  if (word.size() != 4 && word.size() != 5) return false;
  for (int i = 0; i < 4; i += 2) {
    if (word[i] < 'a' || word[i] > 'h' || word[i + 1] < '1' || word[i + 1] > '8') return false;
  }
  // Some GUIs write the promotion letter in upper case (a7a8Q).
  const char promotion = word.size() == 5 && word[4] >= 'A' && word[4] <= 'Z' ? static_cast<char>(word[4] - 'A' + 'a')
                                                                              : word.size() == 5 ? word[4] : 0;
  if (word.size() == 5 && promotion != 'n' && promotion != 'b' && promotion != 'r' && promotion != 'q') return false;
  // The book's reader does the arithmetic once the shape is known to be sound.
  char text[6] = {};
  word.copy(text, word.size());
  if (promotion != 0) text[4] = promotion;
  move = MoveFromLANString(text);
  return true;
}

namespace {

// ParseGo stores whatever its named branches do not catch as mate, so a word added to this list
// needs a branch of its own there.
bool IsNumberWord(std::string_view word) {
  static const char* const kNumberWords[] = {"wtime",    "btime", "winc",  "binc", "movestogo",
                                             "movetime", "depth", "nodes", "mate"};
  for (const char* name : kNumberWords) {
    if (word == name) return true;
  }
  return false;
}

}  // namespace

bool ParseGo(const std::vector<std::string_view>& words, GoRequest& go, std::vector<std::string>& faults) {
  go = GoRequest();
  faults.clear();
  for (size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (word == "infinite") {
      go.infinite = true;
      continue;
    }
    if (word == "ponder") {
      go.ponder = true;
      continue;
    }
    if (word == "searchmoves") {
      Move move;
      // Stops at the first word not shaped like a move and leaves it to the outer loop: in
      // "searchmoves e2e4 depth 5" the depth is read as usual. The parsed move is only a test; the
      // text is what is kept.
      while (i + 1 < words.size() && ParseLANShape(words[i + 1], move))
        go.searchMoves.emplace_back(words[++i]);
      continue;
    }
    if (!IsNumberWord(word)) {
      faults.push_back("go: unknown word " + std::string(word));
      continue;
    }
    int64_t value = 0;
    // The word after a number word that is not a number is read on its own.
    if (i + 1 >= words.size() || !ParseClampedInteger(words[i + 1], value)) {
      faults.push_back("go: " + std::string(word) + " needs a number");
      continue;
    }
    // The number is used up even if it is refused below; otherwise "depth 0" would report the 0 as
    // an unknown word too.
    ++i;
    if (word == "wtime") {
      // Clamped to 0 because -1 stands for a clock that was not given.
      go.time[White] = std::max<int64_t>(value, 0);
    } else if (word == "btime") {
      go.time[Black] = std::max<int64_t>(value, 0);
    } else if (word == "winc") {
      go.increment[White] = std::max<int64_t>(value, 0);
    } else if (word == "binc") {
      go.increment[Black] = std::max<int64_t>(value, 0);
    } else if (word == "movestogo") {
      go.movesToGo = std::max<int64_t>(value, 0);
    } else if (word == "movetime") {
      // The test for values below 1 comes after this branch, so it applies to depth, nodes and
      // mate alone; "movetime 0" is kept.
      go.moveTime = std::max<int64_t>(value, 0);
    } else if (value < 1) {
      faults.push_back("go: " + std::string(word) + " must be at least 1");
      continue;
    } else if (word == "depth") {
      go.depth = value;
    } else if (word == "nodes") {
      go.nodes = value;
    } else {
      go.mate = value;
    }
    go.anyLimit = true;
  }
  if (!faults.empty()) go.anyLimit = true;
  return faults.empty();
}

namespace {

std::string_view FirstWord(const std::string& text) {
  std::vector<std::string_view> words = SplitWords(text);
  return words.empty() ? std::string_view() : words[0];
}

void ServeQueuedLines() {
  std::deque<InputLine>& queue = UciInputQueue();
  bool behindGo = false;  // a later search's go stands before the line
  size_t i = 0;
  while (i < queue.size()) {
    const InputLine& line = queue[i];
    const std::string_view command = line.tooLong ? std::string_view() : FirstWord(line.text);
    if (command == "quit") {
      // Nothing queued before it will run: the program ends with this search.
      sQuit = true;
      queue.clear();
      return;
    }
    if (command == "isready") {
      UciSendLine("readyok");
    } else if (!behindGo && command == "stop") {
      sStop = true;
    } else if (!behindGo && sPondering && !sPonderhit && command == "ponderhit") {
      sPonderhit = true;
      sPonderhitAt = line.arrived;
    } else {
      // A go while a search runs breaks the protocol; the running search ends
      // (its bestmove sent) and the go waits for it, with the lines behind it.
      if (!behindGo && command == "go") sGoWaits = true;
      behindGo = behindGo || command == "go";
      ++i;
      continue;
    }
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (UciInputEnded()) {
    sQuit = true;
    queue.clear();
  }
}

}  // namespace

void BeginServingSearchInput(bool pondering) {
  sPondering = pondering;
  sStop = false;
  sGoWaits = false;
  sPonderhit = false;
  ServeQueuedLines();
}

void ServeInputDuringSearch(bool wait) {
  if (wait) {
    // Returns at once when the input has ended, so a waiting search is not held up;
    // ServeQueuedLines then turns the end into a quit.
    UciInputWaitForMore();
  } else {
    UciInputPoll();
  }
  ServeQueuedLines();
}

bool StopRequested() { return sStop || sGoWaits; }
bool StopLineArrived() { return sStop; }
bool QuitRequested() { return sQuit; }
bool PonderhitArrived() { return sPonderhit; }
MonotonicTime PonderhitArrivalTime() { return sPonderhitAt; }
