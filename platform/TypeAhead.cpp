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
int sKillKey = 21;
int sEndKey = 4;

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Reuses the room of what was handed out before keeping more.
void Compact() {
  if (sHead == 0) return;
  std::memmove(sBytes, sBytes + sHead, static_cast<size_t>(sCount - sHead));
  sCount -= sHead;
  sLineStart -= sHead;
  sHead = 0;
}

}  // namespace

void TypeAheadSetEditKeys(int erase, int kill, int endOfInput) {
  sEraseKey = erase;
  sKillKey = kill;
  sEndKey = endOfInput;
}

void TypeAheadKeep(unsigned char c) {
  // After the end of input, or once a line has overflowed, nothing more is kept.
  if (sEnded || sOverflow) return;
  Compact();
  if (c == sEraseKey) {
    // A multi-byte character goes as a whole.
    while (sCount > sLineStart && IsUtf8Continuation(sBytes[sCount - 1])) --sCount;
    if (sCount > sLineStart) --sCount;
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
