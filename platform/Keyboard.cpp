#include "Keyboard.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "Console.h"
#include "KeyFilter.h"
#include "TypeAhead.h"

namespace {

struct termios sSavedSettings;
volatile sig_atomic_t sRawActive = 0;
bool sHandlersInstalled = false;
unsigned char sInjected[kTypeAheadBytes];
size_t sInjectedCount = 0;

void RestoreTerminal() {
  if (sRawActive) {
    tcsetattr(STDIN_FILENO, TCSANOW, &sSavedSettings);
    sRawActive = 0;
  }
}

void RestoreAndReraise(int signo) {
  RestoreTerminal();
  std::signal(signo, SIG_DFL);
  std::raise(signo);
}

void InstallHandlers() {
  if (sHandlersInstalled) return;
  sHandlersInstalled = true;
  std::atexit(RestoreTerminal);
  std::signal(SIGINT, RestoreAndReraise);
  std::signal(SIGTERM, RestoreAndReraise);
  std::signal(SIGHUP, RestoreAndReraise);
}

int EditKey(cc_t key) { return key == _POSIX_VDISABLE ? -1 : key; }

// Keeps one read's keys; true when the read held a lone Esc.
bool KeepRead(const unsigned char* keys, size_t count) {
  ConsoleKeepTypedKeys(keys, count);
  return HasLoneEscape(keys, count);
}

}  // namespace

void KeyboardBeginRawMode() {
  if (sRawActive || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &sSavedSettings) != 0) return;
  InstallHandlers();
  // The keys typed now are edited with the same keys as at the prompt.
  TypeAheadSetEditKeys(EditKey(sSavedSettings.c_cc[VERASE]), EditKey(sSavedSettings.c_cc[VKILL]),
                       EditKey(sSavedSettings.c_cc[VEOF]));
  struct termios raw = sSavedSettings;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Marked first: a signal that comes just after the switch must still find
  // the settings to put back (restoring them when the switch failed is harmless).
  sRawActive = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) sRawActive = 0;
}

void KeyboardEndRawMode() {
  KeyboardDrainKeys();
  RestoreTerminal();
}

int KeyboardDrainKeys() {
  bool lone = false;
  if (sInjectedCount > 0) {
    lone = KeepRead(sInjected, sInjectedCount);
    sInjectedCount = 0;
  }
  if (sRawActive) {
    unsigned char keys[512];
    ssize_t n;
    while ((n = read(STDIN_FILENO, keys, sizeof keys)) > 0) {
      if (KeepRead(keys, static_cast<size_t>(n))) lone = true;
    }
  }
  return lone ? kEscapeByte : -1;
}

void KeyboardInjectKeysForTest(std::string_view keys) {
  size_t n = keys.size() < sizeof sInjected ? keys.size() : sizeof sInjected;
  std::memcpy(sInjected, keys.data(), n);
  sInjectedCount = n;
}
