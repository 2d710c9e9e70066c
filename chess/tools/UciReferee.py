#!/usr/bin/env python3
"""Referee for games between quenlark-uci and another UCI engine.

Plays games at a clock (default 10 s + 0.1 s a move) and keeps the rules
itself: after every move it asks an extra quenlark-uci of its own (the
oracle) with "position ... moves ..." and "d" for the position, the legal
moves and whether the side to move is in check; it keeps every position for
threefold repetition, its own half-move clock for the fifty-move rule and
both players' clocks. A game ends on mate, stalemate, repetition, the
fifty-move rule, bare material, an illegal or missing move, a protocol fault
of our engine or a flag fall.

    python3 chess/tools/UciReferee.py --ours build/quenlark-uci --opponent /usr/games/glaurung
    python3 chess/tools/UciReferee.py --ours build/quenlark-uci              # against itself

Standard library only. Exit status 0 when no game of ours ended by a fault,
1 when our engine broke the protocol, played an illegal move, sent no move
or lost on time (the other engine's faults only lose it the game).
"""
import argparse
import os
import re
import selectors
import subprocess
import sys
import time

LAN = r"[a-h][1-8][a-h][1-8][nbrq]?"
INFO_ITERATION = re.compile(
    r"info depth \d+ score (cp|mate) -?\d+ nodes \d+ nps \d+ time \d+ pv " + LAN + r"( " + LAN + r")*")
OUR_LINE = re.compile(r"(id (name|author) .+|option name .+|uciok|readyok|bestmove (" + LAN + r"|0000)"
                      r"|info string .*|info depth 0 score (cp 0|mate 0)"
                      r"|fen \S+ [wb] \S+ \S+ \d+ \d+|legal( " + LAN + r")*|check [01])")


class EngineFault(Exception):
    pass


class Engine:
    """One engine process: lines in, lines out with deadlines."""

    def __init__(self, path, name, strict, log):
        self.name = name
        self.strict = strict  # check every line against our engine's protocol
        self.log = log
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, bufsize=0)
        self.fd = self.process.stdout.fileno()
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.fd, selectors.EVENT_READ)
        self.buffer = b""

    def send(self, line):
        if self.log:
            self.log.write("> %s: %s\n" % (self.name, line))
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def readline(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(left):
                return None
            chunk = os.read(self.fd, 65536)
            if not chunk:
                raise EngineFault("%s ended its output" % self.name)
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        text = line.decode(errors="replace").rstrip("\r")
        if self.log:
            self.log.write("< %s: %s\n" % (self.name, text))
        if self.strict:
            if not (OUR_LINE.fullmatch(text) or INFO_ITERATION.fullmatch(text)):
                raise EngineFault("%s: malformed line %r" % (self.name, text))
        return text

    def until(self, prefix, timeout):
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            line = self.readline(deadline)
            if line is None:
                return None, lines
            lines.append(line)
            if line.startswith(prefix):
                return line, lines

    def start(self, options):
        self.send("uci")
        if self.until("uciok", 10)[0] is None:
            raise EngineFault("%s: no uciok" % self.name)
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.sync()

    def sync(self):
        self.send("isready")
        if self.until("readyok", 10)[0] is None:
            raise EngineFault("%s: no readyok" % self.name)

    def close(self):
        try:
            self.send("quit")
            self.process.wait(timeout=5)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


class Oracle:
    """Our engine's "d" command as the referee's eyes."""

    def __init__(self, path, log):
        self.engine = Engine(path, "oracle", True, log)
        self.engine.start([("Hash", 1)])

    def describe(self, moves):
        self.engine.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.engine.send("d")
        line, lines = self.engine.until("check ", 10)
        if line is None:
            raise EngineFault("oracle: no answer to d")
        report = {}
        for text in lines:
            if text.startswith("info string"):
                raise EngineFault("oracle refused the game's moves: " + text)
            if text.startswith("fen "):
                report["fen"] = text[4:]
            elif text == "legal" or text.startswith("legal "):
                report["legal"] = text.split()[1:]
            elif text.startswith("check "):
                report["check"] = text[6:] == "1"
        return report


def board_of(fen):
    """Square name -> piece letter from a FEN placement."""
    squares = {}
    for rank_index, row in enumerate(fen.split()[0].split("/")):
        file_index = 0
        for c in row:
            if c.isdigit():
                file_index += int(c)
            else:
                squares["abcdefgh"[file_index] + str(8 - rank_index)] = c
                file_index += 1
    return squares


def resets_clock(fen, move):
    """A pawn move or a capture (en passant included) resets the fifty-move count."""
    squares = board_of(fen)
    piece = squares.get(move[0:2], "")
    return piece in ("P", "p") or move[2:4] in squares


def bare_material(fen):
    """Neither side can mate: kings alone, or one minor piece besides them."""
    men = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not men or (len(men) == 1 and men[0] in "NBnb")


class Game:
    def __init__(self, base_ms):
        self.moves = []
        self.clocks = {"w": base_ms, "b": base_ms}
        self.longest = {"w": 0.0, "b": 0.0}
        self.lowest = {"w": float(base_ms), "b": float(base_ms)}
        self.result = None
        self.reason = None
        self.fault = None  # the player whose fault ended the game, if any

    def end(self, result, reason, fault=None):
        self.result, self.reason, self.fault = result, reason, fault
        return self


def play_game(white, black, oracle, base_ms, inc_ms, max_plies):
    engines = {"w": white, "b": black}
    game = Game(base_ms)
    report = oracle.describe(game.moves)
    seen = {}
    fifty = 0
    for engine in (white, black):
        engine.send("ucinewgame")
        engine.sync()
    while True:
        fen = report["fen"]
        side = fen.split()[1]
        key = " ".join(fen.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        if not report["legal"]:
            if report["check"]:
                return game.end("1-0" if side == "b" else "0-1", "checkmate")
            return game.end("1/2-1/2", "stalemate")
        if seen[key] >= 3:
            return game.end("1/2-1/2", "threefold repetition")
        if fifty >= 100:
            return game.end("1/2-1/2", "fifty-move rule")
        if bare_material(fen):
            return game.end("1/2-1/2", "insufficient material")
        if len(game.moves) >= max_plies:
            return game.end("1/2-1/2", "ply limit")
        engine = engines[side]
        engine.send("position startpos" + (" moves " + " ".join(game.moves) if game.moves else ""))
        go = "go wtime %d btime %d winc %d binc %d" % (game.clocks["w"], game.clocks["b"], inc_ms, inc_ms)
        started = time.monotonic()
        engine.send(go)
        # Wait a little past the flag so that a late answer is seen as late, not as silence.
        line, _ = engine.until("bestmove", game.clocks[side] / 1000.0 + 2.0)
        used = (time.monotonic() - started) * 1000.0
        loser = "1-0" if side == "b" else "0-1"
        if line is None:
            return game.end(loser, "%s sent no bestmove" % engine.name, engine)
        game.longest[side] = max(game.longest[side], used)
        game.clocks[side] -= int(round(used))
        if game.clocks[side] < 0:
            return game.end(loser, "%s lost on time (%d ms over)" % (engine.name, -game.clocks[side]), engine)
        game.lowest[side] = min(game.lowest[side], game.clocks[side])
        game.clocks[side] += inc_ms
        words = line.split()
        move = words[1] if len(words) > 1 else ""
        if move not in report["legal"]:
            return game.end(loser, "%s played an illegal move %r in %s" % (engine.name, move, fen), engine)
        fifty = 0 if resets_clock(fen, move) else fifty + 1
        game.moves.append(move)
        report = oracle.describe(game.moves)


def main():
    parser = argparse.ArgumentParser(description="Referee for quenlark-uci games.")
    parser.add_argument("--ours", required=True, help="path of quenlark-uci")
    parser.add_argument("--opponent", help="path of the other UCI engine (default: ours again)")
    parser.add_argument("--opponent-option", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--games", type=int, default=1)
    parser.add_argument("--time", type=float, default=10.0, help="seconds on each clock")
    parser.add_argument("--inc", type=float, default=0.1, help="seconds added per move")
    parser.add_argument("--max-plies", type=int, default=1000)
    parser.add_argument("--log", help="write every protocol line to this file")
    args = parser.parse_args()

    log = open(args.log, "w") if args.log else None
    oracle = Oracle(args.ours, log)
    ours = Engine(args.ours, "quenlark", True, log)
    ours.start([])
    opponent_path = args.opponent or args.ours
    opponent = Engine(opponent_path, os.path.basename(opponent_path) + ("" if args.opponent else "-2"),
                      not args.opponent, log)
    opponent.start([tuple(o.split("=", 1)) for o in args.opponent_option])
    faults = 0
    score = 0.0
    try:
        for number in range(args.games):
            white, black = (ours, opponent) if number % 2 == 0 else (opponent, ours)
            game = play_game(white, black, oracle, int(args.time * 1000), int(args.inc * 1000), args.max_plies)
            if game.fault is ours:
                faults += 1
            points = {"1-0": 1.0, "0-1": 0.0}.get(game.result, 0.5)
            score += points if white is ours else 1.0 - points
            print("game %d: %s (white) - %s (black): %s, %s, %d plies" %
                  (number + 1, white.name, black.name, game.result, game.reason, len(game.moves)))
            print("  clocks left: white %d ms, black %d ms; longest move: white %.0f ms, black %.0f ms;"
                  " lowest clock: white %.0f ms, black %.0f ms" %
                  (game.clocks["w"], game.clocks["b"], game.longest["w"], game.longest["b"],
                   game.lowest["w"], game.lowest["b"]))
            print("  moves: " + " ".join(game.moves))
            sys.stdout.flush()
    except EngineFault as fault:
        print("protocol fault: %s" % fault)
        faults += 1
    finally:
        for engine in (ours, opponent, oracle.engine):
            engine.close()
        if log:
            log.close()
    print("quenlark scored %.1f of %d" % (score, args.games))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
