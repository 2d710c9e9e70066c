// The real quenlark on a pseudo-terminal: keys typed while the computer has its turn are
// neither echoed nor lost, and every way out leaves the terminal's settings as they were.
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "PseudoTerminal.h"

namespace {

const char kPrompt[] = "Enter move or command: ";

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Starts the program and waits for its first prompt.
void Start(Terminal& t) {
  ASSERT_TRUE(StartOnTerminal(t, "./quenlark"));
  ASSERT_TRUE(WaitFor(t, kPrompt, 0, 30));
}

// At a level that thinks a while, plays 1. a3 and waits until the computer
// thinks (the terminal in raw mode), so that what is typed next is typed ahead.
void PlayA3AtLevel13(Terminal& t) {
  Type(t, "L13\n");
  ASSERT_TRUE(WaitFor(t, "Level set to 13", 0, 10));
  Type(t, "a3\n");
  ASSERT_TRUE(WaitFor(t, "    1. a3", 0, 30));
  ASSERT_TRUE(WaitForRawMode(t, 30));
}

TEST(TerminalTyping, AMoveTypedWhileTheComputerThinksIsPlayedAfterItsReply) {
  Terminal t;
  // The terminal's own erase key, here Ctrl-H, edits what is typed meanwhile.
  ASSERT_TRUE(StartOnTerminal(t, "./quenlark", '\b'));
  ASSERT_TRUE(WaitFor(t, kPrompt, 0, 30));
  ASSERT_NO_FATAL_FAILURE(PlayA3AtLevel13(t));
  size_t thinking = t.output.size();
  // Lower case: "nf3" is nowhere in the program's own output.
  Type(t, "xyz\025nf4\b3\n");
  ASSERT_TRUE(WaitFor(t, "    2. Nf3", thinking, 30)) << t.output.substr(thinking);
  EXPECT_NE(t.output.find("    1...  ", thinking), std::string::npos);
  EXPECT_EQ(Count(t.output, "nf3"), 1u) << "shown once, after the prompt, not in the board";
  EXPECT_NE(t.output.find(std::string(kPrompt) + "nf3\r\n", thinking), std::string::npos);
  EXPECT_EQ(Count(t.output.substr(thinking), "Invalid"), 0u);
  // The computer answers 2. Nf3; a quit typed meanwhile ends the game at the next prompt.
  ASSERT_TRUE(WaitForRawMode(t, 30));
  Type(t, "q\n");
  int status = WaitForExit(t, 30);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(t.output.find(std::string(kPrompt) + "q\r\nFor a new game, re-run Quenlark.command."),
            std::string::npos);
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t)));
  CloseTerminal(t);
}

TEST(TerminalTyping, WordEraseAndControlBytesTypedAheadAreAppliedAsAtThePrompt) {
  Terminal t;
  Start(t);
  ASSERT_NO_FATAL_FAILURE(PlayA3AtLevel13(t));
  size_t thinking = t.output.size();
  // The terminal's word erase (Ctrl-W) takes back "xyz"; Ctrl-A, Ctrl-B and Tab are dropped.
  Type(t, "xyz\027n\001f\0023\t\n");
  ASSERT_TRUE(WaitFor(t, "    2. Nf3", thinking, 30)) << t.output.substr(thinking);
  EXPECT_NE(t.output.find(std::string(kPrompt) + "nf3\r\n", thinking), std::string::npos);
  EXPECT_EQ(Count(t.output.substr(thinking), "Invalid"), 0u);
  CloseTerminal(t);
}

TEST(TerminalTyping, WithoutTheTerminalsExtendedEditingThereIsNoWordErase) {
  Terminal t;
  Start(t);
  // As after `stty -iexten` at the prompt: the line editing then has no word erase.
  termios plain = t.before;
  plain.c_lflag &= ~IEXTEN;
  ASSERT_EQ(tcsetattr(t.slave, TCSANOW, &plain), 0);
  Type(t, "L13\na3\n");
  ASSERT_TRUE(WaitFor(t, "    1. a3", 0, 30));
  ASSERT_TRUE(WaitForRawMode(t, 30));
  size_t thinking = t.output.size();
  Type(t, "xyz\027nf3\n");
  ASSERT_TRUE(WaitFor(t, std::string(kPrompt) + "xyznf3\r\nInvalid", thinking, 30)) << t.output.substr(thinking);
  Type(t, "q\n");
  int status = WaitForExit(t, 30);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SameSettings(plain, CurrentSettings(t)));
  CloseTerminal(t);
}

TEST(TerminalTyping, KeysTypedDuringABookMoveAndItsPauseAreKept) {
  Terminal t;
  Start(t);
  // After the swap the computer opens from the book and waits 300 ms before its move.
  Type(t, "s\n");
  ASSERT_TRUE(WaitForRawMode(t, 10)) << "raw mode for the book move as well";
  size_t turn = t.output.size();
  Type(t, "\033e6\n");
  ASSERT_TRUE(WaitFor(t, "    1...  e6", turn, 30)) << t.output.substr(turn);
  EXPECT_EQ(Count(t.output, "e6\r\n"), 1u);
  EXPECT_EQ(Count(t.output.substr(turn), "Invalid"), 0u) << "the stray Esc spoils nothing";
  CloseTerminal(t);
}

TEST(TerminalTyping, LinesTypedAllAtOncePlayTheWholeGame) {
  Terminal t;
  Start(t);
  // Out of the book from the first move, level 2 answers deterministically and mates.
  Type(t, "L2\nNc3\nNa4\nf4\ng4\n");
  int status = WaitForExit(t, 30);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(t.output.find("4...  Qh4++"), std::string::npos);
  EXPECT_NE(t.output.find("  Checkmate\r\n"), std::string::npos);
  EXPECT_EQ(Count(t.output, "Invalid"), 0u);
  EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t)));
  CloseTerminal(t);
}

// A way to leave the game while the computer thinks at level 20.
struct WayOut {
  const char* name;
  const char* keys;      // typed while it thinks (nullptr: none)
  int signal;            // sent while it thinks (0: none)
  const char* atPrompt;  // typed at the next prompt after Esc (nullptr: none)
  bool exitsNormally;
};

TEST(TerminalTyping, EveryWayOutRestoresTheTerminalSettings) {
  const WayOut ways[] = {
      {"quit typed ahead", "q\n\033", 0, nullptr, true},
      {"end of input typed ahead", "\x04\033", 0, nullptr, true},
      {"end of input at the prompt", "\033", 0, "\x04", true},
      {"quit at the prompt", "\033", 0, "q\n", true},
      {"Ctrl-C", "\x03", 0, nullptr, false},
      {"SIGTERM", nullptr, SIGTERM, nullptr, false},
      {"SIGHUP", nullptr, SIGHUP, nullptr, false},
  };
  for (const WayOut& way : ways) {
    Terminal t;
    Start(t);
    Type(t, "L20\na3\n");
    ASSERT_TRUE(WaitForRawMode(t, 30)) << way.name;
    if (way.keys) Type(t, way.keys);
    if (way.signal) kill(t.pid, way.signal);
    if (way.atPrompt) {
      ASSERT_TRUE(WaitFor(t, "    1...  ", 0, 30)) << way.name;
      ASSERT_TRUE(WaitFor(t, kPrompt, t.output.find("    1...  "), 30)) << way.name;
      Type(t, way.atPrompt);
    }
    int status = WaitForExit(t, 30);
    if (way.exitsNormally) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << way.name << " " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status)) << way.name << " " << status;
    }
    EXPECT_TRUE(SameSettings(t.before, CurrentSettings(t))) << way.name;
    CloseTerminal(t);
  }
}

}  // namespace
