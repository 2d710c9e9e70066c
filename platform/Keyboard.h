// Keyboard: the terminal in raw (non-canonical, no-echo) mode while the
// computer has its turn, and a non-blocking poll that drains the keys.
//
// Every way out puts the saved terminal settings back: normal return, exit,
// fatal stop, and every signal whose default action ends the program (the
// signal then ends it as it would have). A stop (Ctrl-Z) hands the terminal
// back in its saved settings first; on continuing, the mode the program was in
// is set again (raw while the computer thinks, the saved line mode at the
// prompt). When standard input is not a terminal nothing is changed, no signal
// is watched and the poll reads nothing.
#pragma once

#include <cstdint>
#include <string_view>

// Saves the terminal's settings and watches the signals above for the rest of the
// run (no effect after the first call or when not on a terminal).
void KeyboardGuardTerminal();

// Enters raw mode (no effect when already in it or not on a terminal); guards the
// terminal first.
void KeyboardBeginRawMode();
// Drains once more, then restores the saved settings.
void KeyboardEndRawMode();

// Takes every key waiting, at once, and keeps it for the next line read
// (ConsoleKeepTypedKeys). Returns 27 (Esc) when one of them was a press of
// the Esc key itself, not the start of a key's sequence; else -1.
int KeyboardDrainKeys();

// A stop (Ctrl-Z, then fg) hands the time it lasted, in nanoseconds, to this
// hook from the signal handler once the program runs again, so that a clock
// can leave it out; the hook must be async-signal-safe. nullptr: none.
using StoppedTimeHook = void (*)(int64_t stoppedNanoseconds);
void KeyboardSetStoppedTimeHook(StoppedTimeHook hook);
// Nanoseconds spent stopped since the program began (the stops the hook saw).
int64_t KeyboardStoppedNanoseconds();

// Tests: keys the next drain takes as one read, before the terminal's; each
// call adds one more read (up to eight, and as many keys as the type-ahead holds).
void KeyboardInjectKeysForTest(std::string_view keys);
