#!/usr/bin/env python3
"""Measures how late quenlark-uci answers after its hard time limit.

Runs "go movetime" searches over a set of positions with hard limits from
1 ms up, and clock searches at low times, timing each from the moment the
"go" is written to the moment the "bestmove" line is read. The engine's
"debug on" reports the plan, so the overshoot is measured against the hard
limit the engine itself used. The safety margin in chess/uci/UciTime.h is
chosen from these figures.

    python3 chess/tools/UciTiming.py build/quenlark-uci [--rounds N] [--hash MIB]
"""
import argparse
import statistics
import subprocess
import sys
import time

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1",  # 218 legal moves
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
]
HARD_LIMITS = [1, 2, 5, 10, 20, 50, 100, 200, 300]
CLOCKS = [("wtime 50 btime 50", 1), ("wtime 200 btime 200 winc 20 binc 20", 1), ("wtime 1000 btime 1000", 1),
          ("wtime 3000 btime 3000 winc 100 binc 100", 1)]


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("engine ended unexpectedly")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def close(self):
        self.send("quit")
        self.process.wait(timeout=10)


def timed_go(engine, go):
    engine.send("isready")
    engine.until("readyok")
    start = time.monotonic()
    engine.send("go " + go)
    lines = engine.until("bestmove")
    elapsed = (time.monotonic() - start) * 1000.0
    hard = None
    for line in lines:
        words = line.split()
        if line.startswith("info string plan") and "hard" in words:
            hard = int(words[words.index("hard") + 1])
    return elapsed, hard


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--hash", type=int, default=32)
    args = parser.parse_args()
    engine = Engine(args.engine)
    engine.send("uci")
    engine.until("uciok")
    engine.send("debug on")
    engine.send("setoption name OwnBook value false")
    engine.send("setoption name Hash value %d" % args.hash)
    overshoots = []
    worst = (0.0, "")
    for _ in range(args.rounds):
        for fen in POSITIONS:
            engine.send("position fen " + fen)
            for hard_wanted in HARD_LIMITS:
                elapsed, hard = timed_go(engine, "movetime %d" % (hard_wanted + 50))
                over = elapsed - hard
                overshoots.append(over)
                if over > worst[0]:
                    worst = (over, "%s movetime %d" % (fen, hard_wanted + 50))
            for go, _ in CLOCKS:
                elapsed, hard = timed_go(engine, go)
                over = elapsed - hard
                overshoots.append(over)
                if over > worst[0]:
                    worst = (over, "%s %s" % (fen, go))
    # The table is cleared after each bestmove: how long an isready waits for that.
    engine.send("position startpos")
    engine.send("go depth 8")
    engine.until("bestmove")
    start = time.monotonic()
    engine.send("isready")
    engine.until("readyok")
    clear_ms = (time.monotonic() - start) * 1000.0
    engine.close()
    overshoots.sort()
    n = len(overshoots)
    print("searches %d" % n)
    print("answer after the hard limit, ms: mean %.2f  median %.2f  99%% %.2f  99.9%% %.2f  max %.2f"
          % (statistics.mean(overshoots), overshoots[n // 2], overshoots[int(n * 0.99)],
             overshoots[min(n - 1, int(n * 0.999))], overshoots[-1]))
    print("worst: " + worst[1])
    print("isready right after a bestmove (table clear, Hash %d MiB): %.1f ms" % (args.hash, clear_ms))


if __name__ == "__main__":
    main()
