// Keyboard: a non-blocking single-key poll in raw (non-canonical, no-echo) mode.
//
// Raw mode is entered only while the computer thinks; the saved terminal
// settings are put back on every way out (normal return, exit, fatal stop,
// SIGINT/SIGTERM/SIGHUP). When standard input is not a terminal nothing is
// changed and the poll reports no key without consuming input.
#pragma once

void KeyboardBeginRawMode();
void KeyboardEndRawMode();

// One pending character (0..255), or -1 when none is waiting.
int KeyboardPollKey();

// Tests: keys served by the poll instead of the terminal, front first.
void KeyboardInjectKeysForTest(const char* keys);
