#include "UciSearchInput.h"

#include "Search.h"
#include "UciInput.h"
#include "UciOutput.h"
#include "UciText.h"

namespace {

SearchWatch sWatch{0, 0, 0, false};
bool sStop = false;
bool sQuit = false;

bool IsWord(const std::string& text, std::string_view word) {
  std::vector<std::string_view> words = SplitWords(text);
  return words.size() == 1 && words[0] == word;
}

// "stop" can only mean the running search, wherever it stands in the queue.
// "isready" and "quit" keep their place: with a line waiting in front of
// them they wait too, so replies and commands stay in the order sent.
void ServeQueuedLines() {
  std::deque<InputLine>& queue = UciInputQueue();
  size_t i = 0;
  while (i < queue.size()) {
    const InputLine& line = queue[i];
    const bool inTurn = i == 0;
    if (!line.tooLong && (IsWord(line.text, "stop") || (sWatch.pondering && IsWord(line.text, "ponderhit")))) {
      sStop = true;
    } else if (!line.tooLong && inTurn && IsWord(line.text, "quit")) {
      sQuit = true;
    } else if (!line.tooLong && inTurn && IsWord(line.text, "isready")) {
      UciSendLine("readyok");
    } else {
      ++i;
      continue;
    }
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // The end of the input acts as a quit once nothing before it waits.
  if (UciInputEnded() && queue.empty()) sQuit = true;
}

}  // namespace

void BeginSearchWatch(const SearchWatch& watch) {
  sWatch = watch;
  sStop = false;
  ServeQueuedLines();
  SetSearchKeyPollHook(SearchInputPollHook);
  ScheduleKeyPoll(SearchShouldEnd() ? 1 : kPollIntervalNodes);
}

uint64_t SearchVisits() { return gNodeVisits - sWatch.startVisits; }

bool SearchShouldEnd() {
  if (sStop || sQuit) return true;
  if (sWatch.maxNodes != 0 && SearchVisits() >= sWatch.maxNodes) return true;
  return MonotonicNow() > sWatch.deadline;
}

void ServeInputDuringSearch(bool wait) {
  if (wait) {
    UciInputWaitForMore();
  } else {
    UciInputPoll();
  }
  ServeQueuedLines();
}

bool StopRequested() { return sStop; }
bool QuitRequested() { return sQuit; }

int SearchInputPollHook() {
  ServeInputDuringSearch(false);
  int next = kPollIntervalNodes;
  if (sWatch.maxNodes != 0) {
    uint64_t visits = SearchVisits();
    // Interior nodes are a fraction of all visits: look again well before the budget can be passed.
    uint64_t left = visits < sWatch.maxNodes ? (sWatch.maxNodes - visits) / 4 : 1;
    if (left < static_cast<uint64_t>(next)) next = static_cast<int>(left);
  }
  ScheduleKeyPoll(next);
  return SearchShouldEnd() ? kEscapeKey : -1;
}
