#include "Keyboard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "Console.h"
#include "KeyFilter.h"
#include "TypeAhead.h"

namespace {

// The line mode the program found (taken again at each switch to raw mode), and the
// raw mode made from it. Written only while the watched signals are blocked.
struct termios sSavedSettings;
struct termios sRawSettings;
volatile sig_atomic_t sSettingsKnown = 0;
volatile sig_atomic_t sRawActive = 0;
bool sGuarded = false;
sigset_t sWatched;  // every signal handled here, blocked while one is handled
// Reads a test injected, taken before the terminal's: their bytes one after the other.
constexpr int kMostInjectedReads = 8;
unsigned char sInjected[kTypeAheadBytes];
size_t sInjectedCount = 0;
size_t sInjectedReadBytes[kMostInjectedReads];
int sInjectedReads = 0;
// One read of the terminal takes at most this many keys.
constexpr size_t kTerminalReadBytes = 512;
// Written by the stop handler: a lock-free atomic is safe there.
std::atomic<int64_t> sStoppedNs{0};
std::atomic<StoppedTimeHook> sStoppedHook{nullptr};

int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Every catchable signal whose default action ends the program, with what it did before.
struct EndingSignal {
  int signo;
  struct sigaction before;
};
EndingSignal sEnding[64];
int sEndingCount = 0;

const int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// A fault raised by the instruction itself comes back when the handler returns.
bool IsFault(int signo) { return signo == SIGSEGV || signo == SIGBUS || signo == SIGILL || signo == SIGFPE; }

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Async-signal-safe (tcsetattr only), as is everything the handlers below call.
void RestoreTerminal() {
  if (sRawActive) {
    tcsetattr(STDIN_FILENO, TCSANOW, &sSavedSettings);
    sRawActive = 0;
  }
}

void OnEndingSignal(int signo, siginfo_t* info, void*) {
  RestoreTerminal();
  // Whatever the signal did before takes over: the default action, or a handler
  // that was there first (a sanitizer's report, for one).
  for (int i = 0; i < sEndingCount; ++i) {
    if (sEnding[i].signo == signo) sigaction(signo, &sEnding[i].before, nullptr);
  }
  // A fault of the program's own comes back on return, where it happened.
  if (IsFault(signo) && info != nullptr && info->si_code > 0) return;
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
}

// Sets the terminal to the mode the program is in: raw while the computer has its turn,
// else the saved line mode.
void PutBackMode() {
  if (!sSettingsKnown) return;
  const struct termios& wanted = sRawActive ? sRawSettings : sSavedSettings;
  struct termios now;
  // Set only what changed: from the background, setting the terminal stops the program.
  if (tcgetattr(STDIN_FILENO, &now) != 0 || !SameSettings(now, wanted)) {
    tcsetattr(STDIN_FILENO, TCSANOW, &wanted);
  }
}

void OnStop(int) {
  int savedErrno = errno;
  // The shell gets the terminal in the settings it had before the program changed them.
  if (sRawActive) tcsetattr(STDIN_FILENO, TCSANOW, &sSavedSettings);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  struct sigaction ours;
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  const int64_t stoppedAt = MonotonicNanoseconds();
  raise(SIGTSTP);  // stops here until continued
  const int64_t stopped = MonotonicNanoseconds() - stoppedAt;
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sStoppedNs.fetch_add(stopped);
  if (StoppedTimeHook hook = sStoppedHook.load()) hook(stopped);
  sigaction(SIGTSTP, &ours, nullptr);
  // Continued, or never stopped: a process group without a shell to stop for (the
  // program leads its own session) drops the stop.
  PutBackMode();
  errno = savedErrno;
}

// Also after a stop that was no SIGTSTP (SIGSTOP, for one).
void OnContinue(int) {
  int savedErrno = errno;
  PutBackMode();
  errno = savedErrno;
}

void Handle(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = sWatched;
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, nullptr);
}

void WatchEndingSignal(int signo) {
  struct sigaction before;
  if (sigaction(signo, nullptr, &before) != 0) return;
  // A signal ignored from the start (nohup, for one) stays ignored.
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) return;
  sEnding[sEndingCount].signo = signo;
  sEnding[sEndingCount].before = before;
  ++sEndingCount;
  struct sigaction action {};
  action.sa_sigaction = OnEndingSignal;
  action.sa_mask = sWatched;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(signo, &action, nullptr);
}

void BlockWatched(sigset_t& before) { sigprocmask(SIG_BLOCK, &sWatched, &before); }
void Unblock(const sigset_t& before) { sigprocmask(SIG_SETMASK, &before, nullptr); }

int EditKey(cc_t key) { return key == _POSIX_VDISABLE ? -1 : key; }

// Keeps one read's keys; true when the read held a lone Esc.
bool KeepRead(const unsigned char* keys, size_t count) {
  ConsoleKeepTypedKeys(keys, count);
  return HasLoneEscape(keys, count);
}

// The next read's keys into `keys` (room for kTypeAheadBytes): an injected
// read first, else the terminal's in raw mode; 0 when no key waits.
size_t NextRead(unsigned char* keys) {
  if (sInjectedReads > 0) {
    const size_t n = sInjectedReadBytes[0];
    std::memcpy(keys, sInjected, n);
    std::memmove(sInjected, sInjected + n, sInjectedCount - n);
    sInjectedCount -= n;
    --sInjectedReads;
    std::memmove(sInjectedReadBytes, sInjectedReadBytes + 1, sInjectedReads * sizeof sInjectedReadBytes[0]);
    return n;
  }
  if (!sRawActive) return 0;
  const ssize_t n = read(STDIN_FILENO, keys, kTerminalReadBytes);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

void KeyboardGuardTerminal() {
  if (sGuarded || !isatty(STDIN_FILENO)) return;
  sGuarded = true;
  sigemptyset(&sWatched);
  sigaddset(&sWatched, SIGTSTP);
  sigaddset(&sWatched, SIGCONT);
  int ending[sizeof kEndingSignals / sizeof kEndingSignals[0] + 64];
  int count = 0;
  for (int signo : kEndingSignals) ending[count++] = signo;
  for (int signo = SIGRTMIN; signo <= SIGRTMAX && count < static_cast<int>(sizeof ending / sizeof ending[0]);
       ++signo) {
    ending[count++] = signo;
  }
  for (int i = 0; i < count; ++i) sigaddset(&sWatched, ending[i]);
  sigset_t before;
  BlockWatched(before);
  if (tcgetattr(STDIN_FILENO, &sSavedSettings) == 0) sSettingsKnown = 1;
  std::atexit(RestoreTerminal);
  for (int i = 0; i < count && sEndingCount < static_cast<int>(sizeof sEnding / sizeof sEnding[0]); ++i) {
    WatchEndingSignal(ending[i]);
  }
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  Unblock(before);
}

void KeyboardBeginRawMode() {
  if (sRawActive || !isatty(STDIN_FILENO)) return;
  KeyboardGuardTerminal();
  sigset_t before;
  BlockWatched(before);
  if (tcgetattr(STDIN_FILENO, &sSavedSettings) != 0) {
    Unblock(before);
    return;
  }
  sSettingsKnown = 1;
  // The keys typed now are edited with the same keys as at the prompt (the word erase
  // only where the terminal's own line editing has it).
  int wordErase = (sSavedSettings.c_lflag & IEXTEN) ? EditKey(sSavedSettings.c_cc[VWERASE]) : -1;
  TypeAheadSetEditKeys(EditKey(sSavedSettings.c_cc[VERASE]), wordErase, EditKey(sSavedSettings.c_cc[VKILL]),
                       EditKey(sSavedSettings.c_cc[VEOF]));
  sRawSettings = sSavedSettings;
  sRawSettings.c_lflag &= ~(ICANON | ECHO);
  sRawSettings.c_cc[VMIN] = 0;
  sRawSettings.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &sRawSettings) == 0) sRawActive = 1;
  Unblock(before);
}

void KeyboardEndRawMode() {
  KeyboardDrainKeys();
  sigset_t before;
  BlockWatched(before);
  RestoreTerminal();
  Unblock(before);
}

int KeyboardDrainKeys() {
  static_assert(kTerminalReadBytes <= kTypeAheadBytes, "a terminal read fits the keys' buffer");
  unsigned char keys[kTypeAheadBytes];
  // An Esc pressed in any read of the drain stops, whatever the reads after it hold.
  bool lone = false;
  for (size_t n; (n = NextRead(keys)) > 0;) {
    if (KeepRead(keys, n)) lone = true;
  }
  return lone ? kEscapeByte : -1;
}

void KeyboardSetStoppedTimeHook(StoppedTimeHook hook) { sStoppedHook.store(hook); }

int64_t KeyboardStoppedNanoseconds() { return sStoppedNs.load(); }

void KeyboardInjectKeysForTest(std::string_view keys) {
  const size_t room = sizeof sInjected - sInjectedCount;
  const size_t n = keys.size() < room ? keys.size() : room;
  if (n == 0 || sInjectedReads == kMostInjectedReads) return;
  std::memcpy(sInjected + sInjectedCount, keys.data(), n);
  sInjectedCount += n;
  sInjectedReadBytes[sInjectedReads++] = n;
}
