// Keyboard: the terminal in raw (non-canonical, no-echo) mode while the
// computer has its turn, and a non-blocking poll that drains the keys.
//
// Every way out puts the saved terminal settings back (normal return, exit,
// fatal stop, SIGINT/SIGTERM/SIGHUP). When standard input is not a terminal
// nothing is changed and the poll reads nothing.
#pragma once

#include <string_view>

// Enters raw mode (no effect when already in it or not on a terminal).
void KeyboardBeginRawMode();
// Drains once more, then restores the saved settings.
void KeyboardEndRawMode();

// Takes every key waiting, at once, and keeps it for the next line read
// (ConsoleKeepTypedKeys). Returns 27 (Esc) when one of them was a press of
// the Esc key itself, not the start of an arrow key's sequence; else -1.
int KeyboardDrainKeys();

// Tests: keys the next drain takes, as one read, instead of the terminal's.
void KeyboardInjectKeysForTest(std::string_view keys);
