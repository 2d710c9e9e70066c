#!/usr/bin/env python3
"""Writes a stand-in network file that exercises the engine's network code
until a trained network takes its place: a few neurons that count material
(pairs around the middle of the activation, where the difference of two
squares is linear), the rest seeded pseudo-random weights for some noise.

    MakeSeededNetwork.py OUTPUT [SEED]
"""
import struct
import sys

INPUTS, HIDDEN = 768, 256
QA, QB, OUTPUT_SCALE = 255, 64, 400
# Per man of each type, Pawn .. King, in units of QA: 0.05 of the activation per pawn.
MATERIAL = [13, 41, 42, 64, 121, 0]
MATERIAL_PAIRS = 4
MATERIAL_OUTPUT = 20  # 0.3125 in units of QB: 2 halves * 4 pairs * 2 * 0.05 * 0.3125 * 400 = 100 centipawns a pawn


def main():
    output = sys.argv[1]
    state = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    state = (state * 6364136223846793005 + 1442695040888963407) & (2**64 - 1) or 1

    def next_value(low, high):
        nonlocal state
        # xorshift64*: the same numbers on every Python.
        state ^= state >> 12
        state ^= (state << 25) & (2**64 - 1)
        state ^= state >> 27
        word = (state * 2685821657736338717) & (2**64 - 1)
        return low + (word >> 11) % (high - low + 1)

    w1 = [[next_value(-6, 6) for _ in range(HIDDEN)] for _ in range(INPUTS)]
    b1 = [next_value(-20, 60) for _ in range(HIDDEN)]
    w2 = [next_value(-3, 3) for _ in range(2 * HIDDEN)]
    for pair in range(MATERIAL_PAIRS):
        for sign, neuron in ((1, 2 * pair), (-1, 2 * pair + 1)):
            b1[neuron] = 128
            for index in range(INPUTS):
                own = index < 384
                value = MATERIAL[(index % 384) // 64]
                w1[index][neuron] = sign * (value if own else -value)
            w2[neuron] = sign * MATERIAL_OUTPUT
            w2[HIDDEN + neuron] = -sign * MATERIAL_OUTPUT

    body = bytearray(b"QNNE")
    body += struct.pack("<5I3i", 1, INPUTS, HIDDEN, 1, 1, QA, QB, OUTPUT_SCALE)
    for row in w1:
        body += struct.pack("<%dh" % HIDDEN, *row)
    body += struct.pack("<%dh" % HIDDEN, *b1)
    body += struct.pack("<%dh" % (2 * HIDDEN), *w2)
    body += struct.pack("<i", 0)
    checksum = 14695981039346656037
    for byte in body:
        checksum = ((checksum ^ byte) * 1099511628211) & (2**64 - 1)
    body += struct.pack("<Q", checksum)
    with open(output, "wb") as file:
        file.write(body)


if __name__ == "__main__":
    main()
