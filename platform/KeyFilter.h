// KeyFilter: what the Esc key means in typed input.
//
// Arrow, function and editing keys send sequences that begin with Esc; an Esc
// pressed to stop the computer may reach a line too. Neither belongs in a move,
// so a line keeps none of them. A key's sequence is dropped whole:
//   Esc O and one letter (arrows and F1-F4 in application mode, keypad keys),
//   Esc [ with parameter and intermediate bytes, then a final byte (0x40-0x7E):
//     arrows, Esc [ 1 5 ~ and the other xterm and VT220 function keys,
//   Esc [ [ and one letter (F1-F5 of the Linux console).
// Any other Esc goes alone and the byte after it is kept, so Esc Nf3 reads Nf3
// and Esc O-O reads O-O.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr unsigned char kEscapeByte = 27;

// Where the filter stands in the typed bytes; zero-initialised it expects a fresh key.
struct EscapeFilter {
  uint8_t state;
};

// Feeds one typed byte: writes the bytes it releases to the line (0, 1 or 2) to `out`
// and returns their number.
int FilterTypedByte(EscapeFilter& filter, unsigned char c, unsigned char out[2]);
// At the end of input: the bytes still held back (the O of an Esc O), as above.
int EndTypedBytes(EscapeFilter& filter, unsigned char out[2]);

// True when one read of `count` bytes holds an Esc that does not begin a key's
// sequence (Esc [, or Esc O and a letter) within the same bytes: a key press of
// Esc itself rather than a key that sends Esc. An Esc that ends the read is a
// press, whatever the next read brings.
bool HasLoneEscape(const unsigned char* bytes, size_t count);
