#!/usr/bin/env python3
"""Writes DataBookLines.inc from the opening lines in lines/*.san.

The lines are written in ordinary SAN, grouped by first move; quenlark-booklines
replays every move against the program's own move generator and turns it into
long algebraic notation. The groups go into the book in a fixed order, and the
totals are checked before anything is written.

    python3 chess/book/MakeBookLines.py build/quenlark-booklines
"""
import os
import subprocess
import sys

GROUPS = [("Nf3.san", "g1f3", 84), ("c4.san", "c2c4", 53), ("d4d5.san", "d2d4", 93),
          ("d4other.san", "d2d4", 93), ("e4.san", "e2e4", 61)]
TOTAL_MOVES = 3790


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else "build/quenlark-booklines"
    here = os.path.dirname(os.path.abspath(__file__))
    lines = []
    for name, first, count in GROUPS:
        path = os.path.join(here, "lines", name)
        result = subprocess.run([tool, path], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit("%s: %s" % (name, result.stderr.strip()))
        group = result.stdout.split("\n")[:-1]
        if len(group) != count or any(not line.startswith(first + " ") for line in group):
            sys.exit("%s: %d lines, expected %d beginning %s" % (name, len(group), count, first))
        lines += group
    moves = sum(len(line.split(" ")) for line in lines)
    if moves != TOTAL_MOVES or len(set(lines)) != len(lines):
        sys.exit("%d moves in %d distinct lines, expected %d moves" % (moves, len(set(lines)), TOTAL_MOVES))
    if any(not 2 <= len(line.split(" ")) <= 23 for line in lines):
        sys.exit("a line is shorter than 2 or longer than 23 moves")
    with open(os.path.join(here, "DataBookLines.inc"), "w") as out:
        out.write("// The number of internal book lines, then the lines in long algebraic notation.\n")
        out.write("// Written by MakeBookLines.py from lines/*.san; edit those and run it again.\n")
        out.write('"%d",\n' % len(lines))
        for line in lines:
            out.write('"%s",\n' % line)
    print("%d lines, %d moves" % (len(lines), moves))


if __name__ == "__main__":
    main()
