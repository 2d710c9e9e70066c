#!/usr/bin/env python3
"""Measures how late quenlark-uci answers after its hard time limit.

With Move Overhead 0, runs searches over a set of positions and times each
from the moment its last command is written to the moment the "bestmove"
line is read: "go movetime" with hard limits from 1 ms up, clock searches
(sudden death, with increments, moves to go, the last move before the time
control, clocks below a tenth of a second) and ponder searches ended by a
"ponderhit" (timed from the ponderhit). The engine's "debug on" reports the
plan, so the lateness is measured against the hard limit the engine itself
used. Move Overhead (chess/uci/TimePlan.h) is chosen from these figures.

    python3 chess/referee/UciTiming.py build/quenlark-uci [--rounds N] [--hash MIB] [--cpu N]

--cpu pins the engine to one core (taskset), as a busy machine or a
tournament with one core per engine would.
"""
import argparse
import os
import statistics
import sys
import time

from UciPipe import UciPipe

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
CLOCKS = ["wtime 50 btime 50", "wtime 200 btime 200 winc 20 binc 20", "wtime 1000 btime 1000 winc 10 binc 10",
          "wtime 3000 btime 3000 winc 100 binc 100", "wtime 400 btime 400 movestogo 1",
          "wtime 150 btime 150 movestogo 1", "wtime 2000 btime 2000 movestogo 20"]
PONDER_CLOCKS = ["wtime 1000 btime 1000 winc 10 binc 10", "wtime 300 btime 300 movestogo 1"]


class Engine(UciPipe):
    def __init__(self, path, cpu):
        UciPipe.__init__(self, [path] if cpu is None else ["taskset", "-c", str(cpu), path])

    def until(self, prefix):
        lines = self.lines_until(lambda line: line.startswith(prefix))
        if lines is None:
            sys.exit("engine ended unexpectedly")
        return lines

    def close(self):
        UciPipe.close(self, timeout=10)


def hard_limit(lines):
    for line in lines:
        words = line.split()
        if line.startswith("info string plan") and "hard" in words:
            return int(words[words.index("hard") + 1])
    sys.exit("no plan line: is debug on?")


def timed_go(engine, go):
    engine.send("isready")
    engine.until("readyok")
    start = time.monotonic()
    engine.send("go " + go)
    lines = engine.until("bestmove")
    return (time.monotonic() - start) * 1000.0, hard_limit(lines)


def timed_ponderhit(engine, go, ponder_ms):
    engine.send("isready")
    engine.until("readyok")
    engine.send("go ponder " + go)
    plan = engine.until("info string plan")
    time.sleep(ponder_ms / 1000.0)
    start = time.monotonic()
    engine.send("ponderhit")
    engine.until("bestmove")
    return (time.monotonic() - start) * 1000.0, hard_limit(plan)


def summary(name, values):
    values = sorted(values)
    n = len(values)
    print("%s (%d): mean %.2f  median %.2f  99%% %.2f  99.9%% %.2f  max %.2f ms"
          % (name, n, statistics.mean(values), values[n // 2], values[int(n * 0.99)],
             values[min(n - 1, int(n * 0.999))], values[-1]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--hash", type=int, default=32)
    parser.add_argument("--cpu", type=int, help="run the engine on this core only")
    args = parser.parse_args()
    engine = Engine(args.engine, args.cpu)
    engine.send("uci")
    engine.until("uciok")
    engine.send("debug on")
    for name, value in (("OwnBook", "false"), ("Hash", args.hash), ("Move Overhead", 0)):
        engine.send("setoption name %s value %s" % (name, value))
    late = {"movetime": [], "clock": [], "ponderhit": []}
    worst = (-1e9, "")
    for _ in range(args.rounds):
        for fen in POSITIONS:
            engine.send("ucinewgame")
            engine.send("position fen " + fen)
            cases = [("movetime", "movetime %d" % hard, None) for hard in HARD_LIMITS]
            cases += [("clock", go, None) for go in CLOCKS]
            cases += [("ponderhit", go, ms) for go in PONDER_CLOCKS for ms in (5, 60)]
            for kind, go, ponder_ms in cases:
                if kind == "ponderhit":
                    elapsed, hard = timed_ponderhit(engine, go, ponder_ms)
                else:
                    elapsed, hard = timed_go(engine, go)
                over = elapsed - hard
                late[kind].append(over)
                if over > worst[0]:
                    worst = (over, "%s %s%s" % (fen, "ponder " if ponder_ms else "", go))
    # A GUI's own view of the pipe: the isready round trip right after a bestmove.
    trips = []
    for _ in range(200):
        engine.send("position startpos")
        engine.send("go depth 3")
        engine.until("bestmove")
        start = time.monotonic()
        engine.send("isready")
        engine.until("readyok")
        trips.append((time.monotonic() - start) * 1000.0)
    engine.close()
    print("engine %s, Hash %d MiB, %s, load average %.2f %.2f %.2f" %
          (args.engine, args.hash, "core %d" % args.cpu if args.cpu is not None else "any core",
           *os.getloadavg()))
    print("answer after the hard limit:")
    for kind, values in late.items():
        summary("  " + kind, values)
    summary("  all", [v for values in late.values() for v in values])
    print("worst: " + worst[1])
    summary("isready round trip", trips)


if __name__ == "__main__":
    main()
