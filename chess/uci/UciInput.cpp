#include "UciInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

int sDescriptor = 0;
std::deque<InputLine> sQueue;
std::string sPartial;      // bytes after the last line break
bool sDiscarding = false;  // inside a line that is already too long
bool sEnded = false;
MonotonicTime sReadAt = 0;  // when the bytes being absorbed were read
double sReadAtMicros = 0;

void EndLine() {
  InputLine line;
  line.tooLong = sDiscarding;
  line.arrived = sReadAt;
  line.arrivedMicros = sReadAtMicros;
  if (!sDiscarding) {
    if (!sPartial.empty() && sPartial.back() == '\r') sPartial.pop_back();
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
      if (sPartial.size() >= kMaxInputLineBytes) {
        sDiscarding = true;
        sPartial.clear();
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
  pollfd request{sDescriptor, POLLIN, 0};
  int ready = poll(&request, 1, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return false;
    ready = 1;  // let read() report the fault
  }
  if (ready == 0) return false;
  char bytes[65536];
  ssize_t n = read(sDescriptor, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  sReadAt = MonotonicNow();
  sReadAtMicros = MicrosecondClock();
  if (n <= 0) {
    // A last line without its line break still counts.
    if (!sPartial.empty() || sDiscarding) EndLine();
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
}

std::deque<InputLine>& UciInputQueue() { return sQueue; }

void UciInputPoll() {
  // Drain everything already there, but never wait.
  while (ReadOnce(0)) {
  }
}

void UciInputWaitForMore() {
  size_t before = sQueue.size();
  while (!sEnded && sQueue.size() == before) ReadOnce(-1);
}

bool UciInputEnded() { return sEnded; }

bool UciInputNextLine(InputLine& line) {
  if (sQueue.empty()) UciInputWaitForMore();
  if (sQueue.empty()) return false;
  line = std::move(sQueue.front());
  sQueue.pop_front();
  return true;
}
