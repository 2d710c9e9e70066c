#include "Keyboard.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios sSavedSettings;
volatile sig_atomic_t sRawActive = 0;
bool sHandlersInstalled = false;
char sInjected[64];
int sInjectedCount = 0;
int sInjectedPos = 0;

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

}  // namespace

void KeyboardBeginRawMode() {
  if (sRawActive || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &sSavedSettings) != 0) return;
  InstallHandlers();
  struct termios raw = sSavedSettings;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) sRawActive = 1;
}

void KeyboardEndRawMode() { RestoreTerminal(); }

int KeyboardPollKey() {
  if (sInjectedPos < sInjectedCount) return static_cast<unsigned char>(sInjected[sInjectedPos++]);
  if (!sRawActive) return -1;
  unsigned char c;
  if (read(STDIN_FILENO, &c, 1) == 1) return c;
  return -1;
}

void KeyboardInjectKeysForTest(const char* keys) {
  size_t n = std::strlen(keys);
  if (n > sizeof sInjected) n = sizeof sInjected;
  std::memcpy(sInjected, keys, n);
  sInjectedCount = static_cast<int>(n);
  sInjectedPos = 0;
}
