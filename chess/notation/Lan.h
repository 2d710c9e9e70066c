// Long algebraic notation as the opening book stores it: origin square,
// target square, an optional lower-case promotion letter (g1f3, e7e8q).
#pragma once

#include "Board.h"

// The move a token of 4 or 5 characters encodes, by arithmetic on the
// characters alone: no position, no checks. The promotion letter counts
// only when the text is exactly 5 characters long; `order` is 0.
// A text shorter than 4 characters gives kNoMove.
Move MoveFromLANString(const char* text);
