// KeyFilter: what the Esc key means in typed input.
//
// Arrow and function keys send sequences that begin with Esc; an Esc pressed
// to stop the computer may reach a line too. Neither belongs in a move, so a
// line keeps none of them: a sequence Esc [ ... final byte (0x40-0x7E) and
// the arrows Esc O A-D are dropped whole, any other Esc alone (the byte after
// it is kept, so Esc Nf3 reads Nf3 and Esc O-O reads O-O).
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

// True when one read of `count` bytes holds an Esc that does not begin a
// sequence (Esc [, or an arrow Esc O A-D) within the same bytes: a key press
// of Esc itself rather than a key that sends Esc.
bool HasLoneEscape(const unsigned char* bytes, size_t count);
