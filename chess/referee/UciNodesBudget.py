#!/usr/bin/env python3
"""How close `go nodes N` comes to its budget: the nodes of the last info line before each bestmove,
divided by N, over five positions searched four times each (fresh game every time), for budgets of
1,000, 5,000 and 100,000 nodes on one and on eight threads.

    python3 chess/referee/UciNodesBudget.py build/quenlark-uci
"""
import subprocess
import sys

POSITIONS = ["startpos",
             "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
             "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
             "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
             "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5"]


def ratios(engine, threads, budget, repeats=4):
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    process.stdin.write("setoption name Threads value %d\nsetoption name OwnBook value false\n" % threads)
    found = []
    for _ in range(repeats):
        for position in POSITIONS:
            process.stdin.write("ucinewgame\nposition %s\ngo nodes %d\n" % (position, budget))
            process.stdin.flush()
            last = None
            for line in process.stdout:
                if line.startswith("info ") and " nodes " in line:
                    last = int(line.split(" nodes ")[1].split()[0])
                if line.startswith("bestmove"):
                    break
            found.append(last / budget)
    process.stdin.write("quit\n")
    process.stdin.close()
    process.wait()
    return found


def main(engine):
    for threads in (1, 8):
        for budget in (1000, 5000, 100000):
            found = ratios(engine, threads, budget)
            print("Threads %d, go nodes %6d: reported / budget from %.3f to %.3f, mean %.3f (%d searches)" % (
                threads, budget, min(found), max(found), sum(found) / len(found), len(found)))


if __name__ == "__main__":
    main(sys.argv[1])
