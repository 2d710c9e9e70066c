#include "TypeAhead.h"

#include <cstring>

namespace {

unsigned char sBytes[kTypeAheadBytes];
int sHead = 0;       // next byte to hand out
int sCount = 0;      // end of the kept bytes
int sLineStart = 0;  // start of the unfinished line: edits reach no further back
bool sOverflow = false;
bool sEnded = false;
int sEraseKey = 127;
int sWordEraseKey = 23;
int sKillKey = 21;
int sEndKey = 4;

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
// As the terminal's word erase counts them: ASCII letters, digits and _.
bool IsWordCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Takes back the last character of the unfinished line (a multi-byte one whole);
// returns its first byte, or -1 when the line is empty.
int EraseCharacter() {
  while (sCount > sLineStart && IsUtf8Continuation(sBytes[sCount - 1])) --sCount;
  if (sCount == sLineStart) return -1;
  return sBytes[--sCount];
}

// Blanks and signs typed after the last word go first, then the word itself, back to
// the blank or sign before it (e8=Q loses the Q, as at the prompt).
void EraseWord() {
  bool inWord = false;
  while (sCount > sLineStart) {
    int end = sCount;
    int c = EraseCharacter();
    if (c < 0) return;
    if (IsWordCharacter(static_cast<unsigned char>(c))) {
      inWord = true;
    } else if (inWord) {
      sCount = end;
      return;
    }
  }
}

// Reuses the room of what was handed out before keeping more.
void Compact() {
  if (sHead == 0) return;
  std::memmove(sBytes, sBytes + sHead, static_cast<size_t>(sCount - sHead));
  sCount -= sHead;
  sLineStart -= sHead;
  sHead = 0;
}

}  // namespace

void TypeAheadSetEditKeys(int erase, int wordErase, int kill, int endOfInput) {
  sEraseKey = erase;
  sWordEraseKey = wordErase;
  sKillKey = kill;
  sEndKey = endOfInput;
}

void TypeAheadKeep(unsigned char c) {
  // After the end of input, or once a line has overflowed, nothing more is kept.
  if (sEnded || sOverflow) return;
  Compact();
  if (c == sEraseKey) {
    EraseCharacter();
    return;
  }
  if (c == sWordEraseKey) {
    EraseWord();
    return;
  }
  if (c == sKillKey) {
    sCount = sLineStart;
    return;
  }
  if (c == sEndKey) {
    // As at the prompt: on an empty line it ends the input, after some characters it
    // hands them over as they are, and they can no longer be edited.
    if (sCount == sLineStart) {
      sEnded = true;
    } else {
      sLineStart = sCount;
    }
    return;
  }
  if (IsControl(c) && c != '\n') return;
  if (sCount == kTypeAheadBytes) {
    sOverflow = true;
    return;
  }
  sBytes[sCount++] = c;
  if (c == '\n') sLineStart = sCount;
}

int TypeAheadTake() {
  if (sHead < sCount) return sBytes[sHead++];
  sHead = sCount = sLineStart = 0;
  if (sOverflow) {
    sOverflow = false;
    return kTypeAheadOverflow;
  }
  return sEnded ? kTypeAheadEnd : kTypeAheadEmpty;
}

void TypeAheadClear() {
  sHead = sCount = sLineStart = 0;
  sOverflow = false;
  sEnded = false;
}
