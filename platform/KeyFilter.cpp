/*
 * Strips key sequences from typed bytes with a state machine fed one byte at a time, so a sequence
 * may be split across reads. The state, held by the caller, records how far a sequence has come; a
 * byte that cannot continue it goes through the plain case, where a new Esc starts over. The check
 * for a lone Esc keeps no state and judges one block of bytes by itself.
 */
#include "KeyFilter.h"

namespace {

enum : uint8_t { kPlain = 0, kAfterEscape, kAfterEscapeO, kAfterBracket, kInSequence, kAfterTwoBrackets };

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSequenceFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// Parameter and intermediate bytes of a sequence.
bool IsSequenceBody(unsigned char c) { return c >= 0x20 && c <= 0x3F; }

int FilterPlainByte(EscapeFilter& filter, unsigned char c, unsigned char* out) {
  if (c == kEscapeByte) {
    filter.state = kAfterEscape;
    return 0;
  }
  out[0] = c;
  return 1;
}

}  // namespace

int FilterTypedByte(EscapeFilter& filter, unsigned char c, unsigned char out[2]) {
  switch (filter.state) {
    case kAfterEscape:
      if (c == '[') {
        filter.state = kAfterBracket;
        return 0;
      }
      if (c == 'O') {
        filter.state = kAfterEscapeO;
        return 0;
      }
      filter.state = kPlain;
      // The byte is looked at afresh, so in Esc Esc [ A the second Esc still begins a sequence and
      // nothing is released.
      return FilterPlainByte(filter, c, out);
    case kAfterEscapeO:
      filter.state = kPlain;
      if (IsLetter(c)) return 0;
      out[0] = 'O';
      // The held O was text after all: Esc O - releases O and -, filling both places of out, while
      // another Esc here releases only the O.
      return 1 + FilterPlainByte(filter, c, out + 1);
    case kAfterBracket:
      // The Linux console's function keys: a second [ and then one letter.
      if (c == '[') {
        filter.state = kAfterTwoBrackets;
        return 0;
      }
      [[fallthrough]];
    case kInSequence:
      if (IsSequenceBody(c)) {
        filter.state = kInSequence;
        return 0;
      }
      filter.state = kPlain;
      if (IsSequenceFinal(c)) return 0;
      // A control byte cuts the sequence short and counts as typed (a line break ends the line).
      return FilterPlainByte(filter, c, out);
    case kAfterTwoBrackets:
      filter.state = kPlain;
      if (IsLetter(c)) return 0;
      return FilterPlainByte(filter, c, out);
    default:
      return FilterPlainByte(filter, c, out);
  }
}

int EndTypedBytes(EscapeFilter& filter, unsigned char out[2]) {
  bool heldO = filter.state == kAfterEscapeO;
  filter.state = kPlain;
  if (!heldO) return 0;
  out[0] = 'O';
  return 1;
}

bool HasLoneEscape(const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != kEscapeByte) continue;
    bool sequence = i + 1 < count && bytes[i + 1] == '[';
    // The letter must lie in the same block, so a block ending in Esc O counts as a lone Esc.
    bool ss3 = i + 2 < count && bytes[i + 1] == 'O' && IsLetter(bytes[i + 2]);
    if (!sequence && !ss3) return true;
  }
  return false;
}
