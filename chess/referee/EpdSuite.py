#!/usr/bin/env python3
"""Runs a test suite of EPD positions (bm / am operations) through a UCI engine.

    python3 chess/referee/EpdSuite.py build/quenlark-uci ../shared/data/wac.epd [--movetime 1000]
        [--option Evaluation=classic] [--jobs 4]

Each position is searched with `go movetime` from a fresh table (ucinewgame); it is solved
when the bestmove is one of its `bm` moves and none of its `am` moves. Prints the positions
missed and the count solved.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ChessRules as rules  # noqa: E402


def ReadSuite(path):
    """(id, fen, best moves, avoid moves) per line, moves as UCI text."""
    suite = []
    for number, line in enumerate(open(path), 1):
        words = line.split()
        if len(words) < 4:
            continue
        fen = " ".join(words[:4]) + " 0 1"
        position = rules.read_fen(fen)
        children = rules.legal_children(position)
        sans = {rules.san(position, move, children).rstrip("+#"): move for move in children}
        ops = {}
        for op in " ".join(words[4:]).split(";"):
            parts = op.strip().split(None, 1)
            if len(parts) == 2:
                ops[parts[0]] = parts[1].strip().strip('"')
        name = ops.get("id", "line %d" % number)

        def Moves(key):
            return {sans[san.rstrip("+#!?")] for san in ops.get(key, "").split() if san.rstrip("+#!?") in sans}

        suite.append((name, fen, Moves("bm"), Moves("am")))
    return suite


def Solve(engine, options, movetime, item):
    name, fen, best, avoid = item
    commands = ["uci"] + ["setoption name %s value %s" % tuple(o.split("=", 1)) for o in options]
    commands += ["setoption name OwnBook value false", "ucinewgame", "isready", "position fen " + fen,
                 "go movetime %d" % movetime]
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    process.stdin.write("\n".join(commands) + "\n")
    process.stdin.flush()
    move = None
    for line in process.stdout:
        if line.startswith("bestmove "):
            move = line.split()[1]
            break
    process.stdin.write("quit\n")
    process.stdin.close()
    process.wait()
    solved = move is not None and (not best or move in best) and move not in avoid
    return name, move, solved


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("suite")
    parser.add_argument("--movetime", type=int, default=1000)
    parser.add_argument("--option", action="append", default=[], help="NAME=VALUE, repeatable")
    parser.add_argument("--jobs", type=int, default=1)
    args = parser.parse_args()
    suite = ReadSuite(args.suite)
    solved = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, move, ok in pool.map(lambda item: Solve(args.engine, args.option, args.movetime, item), suite):
            solved += ok
            if not ok:
                print("missed %s: %s" % (name, move))
    print("solved %d of %d at %d ms a position" % (solved, len(suite), args.movetime))


if __name__ == "__main__":
    main()
