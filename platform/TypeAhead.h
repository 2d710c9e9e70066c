// TypeAhead: keys typed while the computer thinks, kept for the next prompt.
//
// The terminal neither echoes nor edits them then, so the bytes are edited
// here as its line editing would: the erase key takes back one character, the
// word-erase key the last word (with the blanks after it), the kill key the
// whole unfinished line (never a finished one), and the end-of-input key on an
// empty line ends the input there. Other control bytes are no part of a move
// and are dropped; the line break stays. The buffer has a fixed size: what does
// not fit is dropped and its line answers as too long.
#pragma once

constexpr int kTypeAheadBytes = 1024;

// What TypeAheadTake hands out besides the kept bytes themselves.
constexpr int kTypeAheadEmpty = -1;     // nothing kept: read on from the keyboard
constexpr int kTypeAheadEnd = -2;       // input ended here (and stays ended)
constexpr int kTypeAheadOverflow = -3;  // the line went past the buffer: it is too long

// The terminal's own erase, word-erase, kill and end-of-input characters; -1
// disables one. Until set they are the usual Backspace (127), Ctrl-W, Ctrl-U and Ctrl-D.
void TypeAheadSetEditKeys(int erase, int wordErase, int kill, int endOfInput);

// One typed byte (Esc sequences already filtered out): stored, or an edit.
void TypeAheadKeep(unsigned char c);

// The oldest kept byte (0..255) or one of the values above.
int TypeAheadTake();

// Forgets every kept byte and mark; the edit keys stay.
void TypeAheadClear();
