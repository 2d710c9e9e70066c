// A program that faults while the terminal is raw. Like a program under a sanitizer,
// it has a SIGSEGV handler of its own from before the keyboard guards the terminal;
// that handler must meet the fault itself (its code, not a re-sent signal), with the
// terminal already back in line mode. It prints "fault <code> line|raw" and exits 77.
#include <csignal>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include "Keyboard.h"

namespace {

void Say(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  if (write(STDOUT_FILENO, text, n) < 0) _exit(76);
}

void ReportFault(int, siginfo_t* info, void*) {
  char code[8] = {};
  int value = info->si_code;
  int at = 0;
  if (value < 0) {
    code[at++] = '-';
    value = -value;
  }
  code[at] = static_cast<char>('0' + value % 10);
  termios now;
  bool raw = tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ICANON) == 0;
  Say("fault ");
  Say(code);
  Say(raw ? " raw\n" : " line\n");
  _exit(77);
}

}  // namespace

int main() {
  struct sigaction own {};
  own.sa_sigaction = ReportFault;
  own.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &own, nullptr);
  KeyboardGuardTerminal();
  KeyboardBeginRawMode();
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return 1;
  *static_cast<volatile int*>(page) = 1;
  return 2;
}
