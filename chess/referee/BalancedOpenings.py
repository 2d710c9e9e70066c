#!/usr/bin/env python3
"""Makes a book of balanced openings for the referee: random legal plies from the start position,
each side's move drawn uniformly among its legal moves, kept when a search of our engine scores the
position within the margin. The book of the repository came from

    python3 chess/referee/BalancedOpenings.py --engine build/quenlark-uci --count 10000 --seed 1 \\
        --plies 8 --depth 10 --margin 80 --jobs 3 --output chess/referee/openings/balanced.epd

(quenlark-uci of commit bb7e9b2 with its built-in network: 16,320 positions searched for the
10,000 kept, in five and a half minutes on three cores). A line of the book is EPD: the
position's four FEN fields, the search's score from the side to move's view as `ce`, and the
half-move clock and move number as `hmvc` and `fmvn`. Candidates come from one generator seeded
with --seed, in order, and each is searched by a fresh engine state (ucinewgame, one thread, no
book, `go depth D`), so the same engine and the same arguments give the same book byte for byte
whatever --jobs is. Dropped: a line that ends the game before its last ply, a position met before
(by its four FEN fields with a lawful en passant square only), a mate score or one beyond the margin.
Progress goes to standard error.
"""
import argparse
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ChessRules as rules  # noqa: E402
from UciPipe import UciPipe  # noqa: E402

BATCH = 64  # candidates searched at a time, across the jobs


def random_line(draw, plies):
    """A position after `plies` uniformly drawn legal moves from the start, or None when the game
    ends first."""
    position = rules.read_fen(rules.START_FEN)
    for _ in range(plies):
        moves = rules.legal_moves(position)
        if not moves:
            return None
        position = rules.legal_children(position)[moves[draw.randrange(len(moves))]]
    return position if rules.legal_moves(position) else None


def position_key(position):
    """The four FEN fields, the en passant square only when a capture there is legal."""
    fields = rules.write_fen(position).split()[:4]
    if fields[3] != "-" and not any(move[2:4] == fields[3] and position.squares[rules.square_of(move[:2])]
                                    in "Pp" for move in rules.legal_moves(position)):
        fields[3] = "-"
    return " ".join(fields)


class Engine(UciPipe):
    def __init__(self, path, hash_mb):
        UciPipe.__init__(self, [path], stderr=subprocess.DEVNULL)
        self.send("uci")
        self.wait("uciok")
        for name, value in (("Threads", "1"), ("Hash", str(hash_mb)), ("OwnBook", "false")):
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.wait("readyok")

    def wait(self, prefix):
        """The lines up to and including the first that starts with prefix, each stripped."""
        lines = self.lines_until(lambda line: line.strip() == prefix or line.strip().startswith(prefix + " "))
        if lines is None:
            raise RuntimeError("the engine ended its output")
        return [line.strip() for line in lines]

    def score(self, fen, depth):
        """The search's last exact score at the depth asked for: ("cp" or "mate", value)."""
        self.send("ucinewgame")
        self.send("isready")
        self.wait("readyok")
        self.send("position fen " + fen)
        self.send("go depth %d" % depth)
        found = None
        for line in self.wait("bestmove"):
            words = line.split()
            if words[:1] == ["info"] and "score" in words and "lowerbound" not in words \
                    and "upperbound" not in words:
                at = words.index("score")
                found = (words[at + 1], int(words[at + 2]))
        if found is None:
            raise RuntimeError("no score for " + fen)
        return found


def main(argv=None):
    parser = argparse.ArgumentParser(description="Makes a book of balanced random openings.")
    parser.add_argument("--engine", required=True, help="quenlark-uci")
    parser.add_argument("--output", required=True, help="the EPD file to write")
    parser.add_argument("--count", type=int, default=1000, help="openings to keep (default 1000)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--plies", type=int, default=8, help="random plies from the start (default 8)")
    parser.add_argument("--depth", type=int, default=10, help="the search's depth (default 10)")
    parser.add_argument("--margin", type=int, default=80, help="largest |score| kept, in cp (default 80)")
    parser.add_argument("--jobs", type=int, default=1, help="engines searching at once (default 1)")
    parser.add_argument("--hash", type=int, default=16, help="MiB of table per engine (default 16)")
    args = parser.parse_args(argv)
    if args.count < 1 or args.plies < 1 or args.depth < 1 or args.jobs < 1:
        parser.error("--count, --plies, --depth and --jobs must be at least 1")

    draw = random.Random(args.seed)
    engines = [Engine(args.engine, args.hash) for _ in range(args.jobs)]
    seen, kept, tried = set(), [], 0
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            while len(kept) < args.count:
                batch = []
                while len(batch) < BATCH:
                    position = random_line(draw, args.plies)
                    tried += 1
                    if position is None:
                        continue
                    key = position_key(position)
                    if key in seen:
                        continue
                    seen.add(key)
                    batch.append((key, position))
                # Job k searches the candidates k, k + jobs, ... of the batch on its own engine.
                shares = [pool.submit(lambda k: [engines[k].score(rules.write_fen(p), args.depth)
                                                 for _, p in batch[k::args.jobs]], k) for k in range(args.jobs)]
                scores = [None] * len(batch)
                for k, share in enumerate(shares):
                    scores[k::args.jobs] = share.result()
                for (key, position), (kind, value) in zip(batch, scores):
                    if kind == "cp" and abs(value) <= args.margin and len(kept) < args.count:
                        kept.append("%s ce %d; hmvc %d; fmvn %d;" % (key, value, position.halfmove,
                                                                    position.fullmove))
                sys.stderr.write("%d lines drawn, %d searched, %d kept\n" % (tried, len(seen), len(kept)))
                sys.stderr.flush()
    finally:
        for engine in engines:
            engine.close()
    with open(args.output, "w") as stream:
        stream.write("\n".join(kept) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
