// Position key codes. The key of the empty board is 0; a disc dropped into
// cell n changes it by XOR with gHashCode[key & 1][n]. Every code is odd, so
// the key's low bit is the disc count modulo 2: whose turn it is.
#pragma once

#include <cstdint>

extern uint64_t gHashCode[2][64];

// Four draws of 1..65536 from rand(), each less one, from the most significant 16 bits down.
uint64_t RndHash();
// Seeds rand() with 515197 and draws the two rows interleaved, cell by cell.
void InitHashCodes();
