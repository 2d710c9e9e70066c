#!/usr/bin/env python3
"""Referee for matches between quenlark-uci and another UCI engine (or another build of itself).

Plays pairs of games from a list of openings (each with the colours swapped), as
many at once as --concurrency allows (never more than half the machine's cores
busy), and keeps the rules itself with the pure-Python move generator of
ChessRules.py beside it: mate, stalemate, threefold repetition, the fifty-move
rule and dead material end a game. It keeps both clocks from its own send and
receive times (sudden death base+inc, or moves/base repeating, with movestogo
counting down to the next control), declares a loss on time and by how much,
and can ponder on the GUI's side (go ponder, then ponderhit or stop).
Every line of our engine is checked: info fields by grammar and sense (pv
legal from the searched position, depth 1 first, nps only with a time,
hashfull in range, multipv numbering, currmove after the first second ...),
the bestmove and its ponder move legal; any other line is a protocol fault.

    python3 chess/tools/UciReferee.py --ours build/quenlark-uci --opponent /usr/games/glaurung \\
        --games 40 --tc 10+0.1 --concurrency 4 --pgn glaurung.pgn
    python3 chess/tools/UciReferee.py --ours new/quenlark-uci --opponent old/quenlark-uci \\
        --tc 40/4 --ours-option "Move Overhead=30" --games 200

At the end (and every --report-every games) it prints wins, draws and losses
from our side, the Elo difference with its 95 % error bar and the likelihood
of superiority, and per engine the least time left, the longest move and the
faults. Exit status 0 when no game of ours ended by a fault, 1 when our
engine broke the protocol, played an illegal move, sent no move or lost on
time (the other engine's faults only lose it the game), 2 on a bad command
line or an engine that cannot start.
"""
import argparse
import datetime
import math
import os
import platform
import re
import selectors
import subprocess
import sys
import time
from concurrent.futures import ProcessPoolExecutor, as_completed

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ChessRules as rules  # noqa: E402

# A few dozen main lines of common openings, each a balanced start for both sides.
OPENINGS = [
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6",  # Ruy Lopez
    "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1 f6e4",  # Ruy Lopez, Berlin
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6",  # Italian
    "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8e7",  # Two Knights, quiet
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6",  # Scotch
    "e2e4 e7e5 g1f3 b8c6 b1c3 g8f6 f1b5 f8b4",  # Four Knights
    "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6 e5f3 f6e4",  # Petrov
    "e2e4 e7e5 g1f3 d7d6 d2d4 g8f6 b1c3 b8d7",  # Philidor
    "e2e4 e7e5 b1c3 g8f6 g2g3 d7d5 e4d5 f6d5",  # Vienna
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",  # Sicilian, Najdorf
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 g7g6",  # Sicilian, Dragon
    "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g8f6 b1c3 e7e5",  # Sicilian, Sveshnikov
    "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 b8c6 b1c3 d8c7",  # Sicilian, Taimanov
    "e2e4 c7c5 g1f3 b8c6 f1b5 g7g6 e1g1 f8g7",  # Sicilian, Rossolimo
    "e2e4 c7c5 c2c3 g8f6 e4e5 f6d5 d2d4 c5d4",  # Sicilian, Alapin
    "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5",  # French, Winawer
    "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5 c2c3 b8c6",  # French, Advance
    "e2e4 e7e6 d2d4 d7d5 b1d2 g8f6 e4e5 f6d7",  # French, Tarrasch
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5 e4g3 f5g6",  # Caro-Kann, Classical
    "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5 g1f3 e7e6",  # Caro-Kann, Advance
    "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6 g1f3 f8g7",  # Pirc
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6",  # Scandinavian
    "e2e4 g8f6 e4e5 f6d5 d2d4 d7d6 g1f3 c8g4",  # Alekhine
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7",  # Queen's Gambit Declined
    "d2d4 d7d5 c2c4 d5c4 g1f3 g8f6 e2e3 e7e6",  # Queen's Gambit Accepted
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4",  # Slav
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 e7e6",  # Semi-Slav
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 e2e3 e8g8",  # Nimzo-Indian
    "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6 g2g3 c8b7",  # Queen's Indian
    "d2d4 g8f6 c2c4 e7e6 g1f3 f8b4 c1d2 d8e7",  # Bogo-Indian
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8",  # King's Indian
    "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 c4d5 f6d5 e2e4 d5c3 b2c3 f8g7",  # Gruenfeld
    "d2d4 g8f6 c2c4 c7c5 d4d5 e7e6 b1c3 e6d5 c4d5 d7d6",  # Modern Benoni
    "d2d4 g8f6 c2c4 e7e6 g2g3 d7d5 f1g2 f8e7",  # Catalan
    "d2d4 f7f5 g2g3 g8f6 f1g2 e7e6 g1f3 f8e7",  # Dutch
    "d2d4 d7d5 c1f4 g8f6 e2e3 e7e6 g1f3 c7c5",  # London
    "d2d4 g8f6 c1g5 e7e6 e2e4 h7h6 g5f6 d8f6",  # Trompowsky
    "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5 c4d5 f6d5",  # English, reversed Sicilian
    "c2c4 c7c5 g1f3 g8f6 b1c3 b8c6 g2g3 g7g6",  # English, Symmetrical
    "g1f3 d7d5 c2c4 e7e6 g2g3 g8f6 f1g2 f8e7",  # Reti
    "g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1g1 e8g8",  # King's Indian Attack
    "f2f4 d7d5 g1f3 g8f6 e2e3 g7g6",  # Bird
]

LAN = r"[a-h][1-8][a-h][1-8][nbrq]?"
LAN_WORD = re.compile(LAN)
UNSIGNED = re.compile(r"0|[1-9][0-9]*")
SIGNED = re.compile(r"0|-?[1-9][0-9]*")
BESTMOVE = re.compile(r"bestmove (" + LAN + r"|0000)( ponder (" + LAN + r"))?")
OPTION = re.compile(r"option name (.+?) type (check|spin|combo|button|string)( default ?(.*?))?"
                    r"( min (-?\d+) max (-?\d+))?(( var .+?)*)")
INFO_NUMBERS = ("depth", "seldepth", "time", "nodes", "nps", "hashfull", "multipv", "currmovenumber")
MAX_DEPTH = 255
GRACE_MS = 2000  # how long past a flag the referee still waits, to say how late the answer was
CURRMOVE_AFTER_MS = 1000
# The nps may be taken from a finer clock than the whole milliseconds of "time".
NPS_TOLERANCE = 0.05
FAULT_KINDS = ("time", "illegal", "protocol", "no move")


class ConfigError(Exception):
    pass


class EngineFault(Exception):
    def __init__(self, engine, kind, message):
        Exception.__init__(self, message)
        self.engine = engine
        self.kind = kind


# ---------------------------------------------------------------- time controls


class TimeControl:
    """moves == 0: sudden death base + inc; otherwise base for every `moves` moves, repeating."""

    def __init__(self, moves, base_ms, inc_ms):
        self.moves = moves
        self.base_ms = base_ms
        self.inc_ms = inc_ms


class Clock:
    def __init__(self, control):
        self.left_ms = float(control.base_ms)
        self.period_moves = 0  # moves played in the current control


def parse_time_control(text):
    """"10+0.1" (seconds + increment), "40/4" (40 moves in 4 s, repeating), "40/4+0.05"."""
    match = re.fullmatch(r"(?:(\d+)/)?(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?", text.strip())
    if not match:
        raise ConfigError("time control %r: expected base+inc or moves/base, in seconds" % text)
    moves = int(match.group(1)) if match.group(1) else 0
    base_ms = int(round(float(match.group(2)) * 1000))
    inc_ms = int(round(float(match.group(3)) * 1000)) if match.group(3) else 0
    if base_ms <= 0 or (match.group(1) and moves <= 0):
        raise ConfigError("time control %r: the base time and the moves must be positive" % text)
    return TimeControl(moves, base_ms, inc_ms)


def time_control_tag(control):
    def seconds(ms):
        return ("%.3f" % (ms / 1000.0)).rstrip("0").rstrip(".")
    text = seconds(control.base_ms)
    if control.moves:
        text = "%d/%s" % (control.moves, text)
    return text + ("+" + seconds(control.inc_ms) if control.inc_ms else "")


def moves_to_go(control, clock):
    """The moves left before the next control (0 in sudden death, where none is sent)."""
    return control.moves - clock.period_moves if control.moves else 0


def go_command(control, clocks, white_to_move, ponder=False):
    """The go line for the side to move, both clocks as they stand."""
    words = ["go"] + (["ponder"] if ponder else [])
    words += ["wtime", str(max(0, int(clocks[True].left_ms))), "btime", str(max(0, int(clocks[False].left_ms))),
              "winc", str(control.inc_ms), "binc", str(control.inc_ms)]
    togo = moves_to_go(control, clocks[white_to_move])
    if togo:
        words += ["movestogo", str(togo)]
    return " ".join(words)


def charge_clock(control, clock, used_ms):
    """Takes a move's time off the clock; returns how far past the flag it went (0 when in time).
    In time, the increment is added, and at the end of a control its base time."""
    clock.left_ms -= used_ms
    if clock.left_ms < 0:
        return -clock.left_ms
    clock.left_ms += control.inc_ms
    if control.moves:
        clock.period_moves += 1
        if clock.period_moves == control.moves:
            clock.period_moves = 0
            clock.left_ms += control.base_ms
    return 0.0


# ---------------------------------------------------------------- checking our engine's lines


class Search:
    """What one go asked for, and what its info lines said so far."""

    def __init__(self, root, multipv, started, predicted=None):
        self.root = root
        self.children = rules.legal_children(root)
        self.multipv = multipv
        self.started = started  # monotonic time the go was written
        self.predicted = predicted  # a ponder search: the opponent's move it expects
        self.last_depth = None
        self.last_nodes = None
        self.last_time = None
        self.last_pv = None  # the last full line of multipv 1
        self.multipv_seen = set()
        self.notes = []


def parse_info(text):
    """The fields of an info line as a dict; ValueError on a grammar fault."""
    words = text.split()
    if not words or words[0] != "info" or len(words) < 2:
        raise ValueError("an info line without fields")
    fields = {}
    i = 1
    while i < len(words):
        word = words[i]
        if word in fields or (word in ("lowerbound", "upperbound") and "bound" in fields):
            raise ValueError("%s given twice" % word)
        if word == "string":
            fields["string"] = " ".join(words[i + 1:])
            break
        if word in INFO_NUMBERS:
            if i + 1 >= len(words) or not UNSIGNED.fullmatch(words[i + 1]):
                raise ValueError("%s needs a number" % word)
            fields[word] = int(words[i + 1])
            i += 2
        elif word == "score":
            if i + 2 >= len(words) or words[i + 1] not in ("cp", "mate") or not SIGNED.fullmatch(words[i + 2]):
                raise ValueError("score needs cp or mate and a number")
            fields["score"] = (words[i + 1], int(words[i + 2]))
            i += 3
            if i < len(words) and words[i] in ("lowerbound", "upperbound"):
                fields["bound"] = words[i]
                i += 1
        elif word == "currmove":
            if i + 1 >= len(words) or not LAN_WORD.fullmatch(words[i + 1]):
                raise ValueError("currmove needs a move")
            fields["currmove"] = words[i + 1]
            i += 2
        elif word == "pv":
            i += 1
            pv = []
            while i < len(words) and LAN_WORD.fullmatch(words[i]):
                pv.append(words[i])
                i += 1
            if not pv:
                raise ValueError("pv needs at least one move")
            fields["pv"] = pv
        elif word in ("lowerbound", "upperbound"):
            raise ValueError("%s without a score before it" % word)
        else:
            raise ValueError("unknown info field %r" % word)
    return fields


def check_info(text, search, arrived):
    """Checks one info line against the search it belongs to (None: no search running);
    returns the fault as a text, or None. Odd but lawful things go to search.notes."""
    try:
        fields = parse_info(text)
    except ValueError as fault:
        return str(fault)
    if set(fields) == {"string"}:
        return None
    if search is None:
        return "an info line while nothing is searched"
    count = len(search.children)
    if "depth" in fields:
        depth = fields["depth"]
        if count == 0:
            if depth != 0:
                return "depth %d in a position without legal moves" % depth
            if fields.get("score") != (("mate", 0) if rules.in_check(search.root) else ("cp", 0)):
                return "a position without legal moves needs score %s" % (
                    "mate 0" if rules.in_check(search.root) else "cp 0")
        elif depth < 1 or depth > MAX_DEPTH:
            return "depth %d out of range" % depth
        if search.last_depth is None and count and depth != 1:
            return "the first depth reported is %d, not 1 (the preliminary ordering)" % depth
        if search.last_depth is not None and depth < search.last_depth:
            return "depth went down from %d to %d" % (search.last_depth, depth)
        search.last_depth = depth
    if "seldepth" in fields:
        if fields["seldepth"] > MAX_DEPTH or (count and fields["seldepth"] < 1):
            return "seldepth %d out of range" % fields["seldepth"]
        if "depth" in fields and fields["seldepth"] < fields["depth"]:
            search.notes.append("seldepth below depth")
    if "score" in fields:
        kind, value = fields["score"]
        if kind == "cp" and abs(value) > 100000:
            return "score cp %d out of range" % value
        if kind == "mate" and (value == 0) != (count == 0):
            return "score mate %d" % value
    for name in ("nodes", "time"):
        if name in fields:
            last = getattr(search, "last_" + name)
            if last is not None and fields[name] < last:
                return "%s went down from %d to %d" % (name, last, fields[name])
            setattr(search, "last_" + name, fields[name])
    if "nps" in fields:
        if "time" in fields and fields["time"] == 0:
            return "nps with time 0"
        if "time" in fields and "nodes" in fields:
            low = fields["nodes"] * 1000.0 / (fields["time"] + 1)
            high = fields["nodes"] * 1000.0 / fields["time"]
            if not low * (1 - NPS_TOLERANCE) - 1 <= fields["nps"] <= high * (1 + NPS_TOLERANCE) + 1:
                return "nps %d does not follow from %d nodes in %d ms" % (fields["nps"], fields["nodes"],
                                                                         fields["time"])
    if "hashfull" in fields and fields["hashfull"] > 1000:
        return "hashfull %d above 1000" % fields["hashfull"]
    if "multipv" in fields:
        k = fields["multipv"]
        if k < 1 or k > min(search.multipv, count):
            return "multipv %d with MultiPV %d and %d legal moves" % (k, search.multipv, count)
        if k > 1 and k - 1 not in search.multipv_seen:
            return "multipv %d before any multipv %d" % (k, k - 1)
        search.multipv_seen.add(k)
    if "currmove" in fields or "currmovenumber" in fields:
        if (arrived - search.started) * 1000.0 < CURRMOVE_AFTER_MS:
            return "currmove within the first second (%.0f ms after go)" % ((arrived - search.started) * 1000.0)
        if "currmove" in fields and fields["currmove"] not in search.children:
            return "currmove %s is not a legal move" % fields["currmove"]
        if "currmovenumber" in fields and not 1 <= fields["currmovenumber"] <= count:
            return "currmovenumber %d with %d legal moves" % (fields["currmovenumber"], count)
    if "pv" in fields:
        position = search.root
        for index, move in enumerate(fields["pv"]):
            child = search.children.get(move) if index == 0 else rules.play_legal(position, move)
            if child is None:
                return "pv move %d, %s, is not legal" % (index + 1, move)
            position = child
        if fields.get("multipv", 1) == 1 and "bound" not in fields:
            search.last_pv = fields["pv"]
    return None


def check_bestmove(text, search):
    """The bestmove line against its search: (move, ponder move or None, fault or None)."""
    match = BESTMOVE.fullmatch(" ".join(text.split()))
    if not match:
        return None, None, "malformed bestmove line"
    move, ponder = match.group(1), match.group(3)
    if move == "0000":
        return move, None, None if not search.children else "bestmove 0000 with legal moves"
    child = search.children.get(move)
    if child is None:
        return move, ponder, "bestmove %s is not legal" % move
    if ponder is not None and rules.play_legal(child, ponder) is None:
        return move, ponder, "ponder move %s is not legal after %s" % (ponder, move)
    pv = search.last_pv
    if ponder is None and pv and len(pv) >= 2 and pv[0] == move:
        search.notes.append("no ponder move though the pv has a second move")
    return move, ponder, None


def check_option(text):
    match = OPTION.fullmatch(text)
    if not match:
        return "malformed option line"
    if match.group(2) == "spin":
        if match.group(6) is None:
            return "a spin option without min and max"
        low, high = int(match.group(6)), int(match.group(7))
        if not SIGNED.fullmatch(match.group(4) or "") or not low <= int(match.group(4)) <= high:
            return "spin default outside min..max"
    if match.group(2) == "check" and match.group(4) not in ("true", "false"):
        return "a check option's default must be true or false"
    return None


def check_line(text, search, arrived):
    """Any line of a strictly checked engine outside a bestmove; the fault or None."""
    text = " ".join(text.split())
    if text == "info" or text.startswith("info "):
        return check_info(text, search, arrived)
    if text in ("uciok", "readyok") or re.fullmatch(r"id (name|author) \S.*", text):
        return None
    if text.startswith("option "):
        return check_option(text)
    if text == "bestmove" or text.startswith("bestmove "):
        return "bestmove while nothing is searched"
    return "not a UCI line"


# ---------------------------------------------------------------- engines


class Entrant:
    """One side of the match as the command line gives it."""

    def __init__(self, path, role, options, strict, ponder):
        self.path = path
        self.role = role  # "ours" or "opponent"
        self.options = options  # [(name, value)]
        self.strict = strict
        self.ponder = ponder  # the GUI side ponders with it
        self.label = role
        self.threads = 1  # known once the engine tells its default
        self.multipv = 1


class Engine:
    """One running engine: its lines as they arrived, with their times."""

    def __init__(self, entrant, process, log, game_start):
        self.entrant = entrant
        self.name = entrant.label
        self.log = log
        self.game_start = game_start
        self.process = process
        self.fd = process.stdout.fileno()
        self.buffer = b""
        self.lines = []  # (arrival, text)
        self.read = 0  # lines before this index are taken
        self.ended = False
        self.search = None
        self.options = {}  # lower-case name -> the name as the engine spells it
        self.defaults = {}  # lower-case name -> the default it offers
        self.id_name = None


def note(engine, direction, text, moment=None):
    if engine.log is not None:
        moment = time.monotonic() if moment is None else moment
        engine.log.append("%9.3f %s %s: %s" % (moment - engine.game_start, direction, engine.name, text))


def send(engine, line):
    """Writes one line; returns the moment just before, when the GUI's clock starts."""
    moment = time.monotonic()
    note(engine, ">", line, moment)
    try:
        engine.process.stdin.write((line + "\n").encode())
        engine.process.stdin.flush()
    except (BrokenPipeError, OSError):
        engine.ended = True
    return moment


def pump(engines, deadline):
    """Reads what any of the engines wrote, waiting until the deadline for something."""
    selector = selectors.DefaultSelector()
    for engine in engines:
        if not engine.ended:
            selector.register(engine.fd, selectors.EVENT_READ, engine)
    try:
        if not selector.get_map():
            return
        for key, _ in selector.select(max(0.0, deadline - time.monotonic())):
            engine = key.data
            chunk = os.read(engine.fd, 65536)
            arrived = time.monotonic()
            if not chunk:
                engine.ended = True
                continue
            engine.buffer += chunk
            while b"\n" in engine.buffer:
                line, engine.buffer = engine.buffer.split(b"\n", 1)
                text = line.decode(errors="replace").rstrip("\r")
                note(engine, "<", text, arrived)
                engine.lines.append((arrived, text))
    finally:
        selector.close()


def wait_for(engine, prefix, deadline, others=()):
    """The lines up to and including the first one starting with prefix: (arrival, line, lines
    before it); (None, None, lines) when the deadline passes or the engine ends first."""
    start = engine.read
    while True:
        for index in range(engine.read, len(engine.lines)):
            arrived, text = engine.lines[index]
            if text == prefix or text.startswith(prefix + " "):
                engine.read = index + 1
                return arrived, text, engine.lines[start:index]
        engine.read = len(engine.lines)
        if engine.ended or time.monotonic() >= deadline:
            return None, None, engine.lines[start:]
        pump((engine,) + tuple(others), deadline)


def check_lines(engine, lines, search):
    """Our engine's lines of one stretch (a search, a handshake); raises on the first fault.
    A line that came before the search's go belongs to no search."""
    if not engine.entrant.strict:
        return
    for arrived, text in lines:
        fault = check_line(text, search if search and arrived >= search.started else None, arrived)
        if fault:
            raise EngineFault(engine, "protocol", "%s: %s: %r" % (engine.name, fault, text))


def expect(engine, command, answer, timeout):
    send(engine, command)
    arrived, line, lines = wait_for(engine, answer, time.monotonic() + timeout)
    check_lines(engine, lines, None)
    if line is None:
        raise EngineFault(engine, "no move", "%s: no %s after %s" % (engine.name, answer, command))
    return lines


def start_engine(entrant, log, game_start):
    """Launches the engine, reads its options and sets ours; the engine is ready afterwards."""
    try:
        process = subprocess.Popen([entrant.path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, bufsize=0)
    except OSError as error:
        raise ConfigError("cannot start %s: %s" % (entrant.path, error))
    engine = Engine(entrant, process, log, game_start)
    try:
        for arrived, text in expect(engine, "uci", "uciok", 10):
            match = OPTION.fullmatch(text)
            if match:
                engine.options[match.group(1).lower()] = match.group(1)
                engine.defaults[match.group(1).lower()] = match.group(4)
            elif text.startswith("id name "):
                engine.id_name = text[8:].strip()
        wanted = list(entrant.options)
        # The engine's Ponder option follows the GUI's pondering unless the command line sets it.
        if "ponder" in engine.options and all(name.lower() != "ponder" for name, _ in wanted):
            wanted.append(("Ponder", "true" if entrant.ponder else "false"))
        for name, value in wanted:
            if name.lower() not in engine.options:
                raise ConfigError("%s has no option %r (it offers: %s)" % (
                    entrant.path, name, ", ".join(sorted(engine.options.values()))))
            send(engine, "setoption name %s value %s" % (engine.options[name.lower()], value))
        expect(engine, "isready", "readyok", 30)
    except (ConfigError, EngineFault):
        close_engine(engine)
        raise
    return engine


def close_engine(engine):
    send(engine, "quit")
    try:
        engine.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        engine.process.kill()
        engine.process.wait()
    for stream in (engine.process.stdin, engine.process.stdout):
        try:
            stream.close()
        except OSError:
            pass


# ---------------------------------------------------------------- one game


class Opening:
    def __init__(self, fen, moves):
        self.fen = fen
        self.moves = moves


class Side:
    """One engine's figures over a game or a match."""

    def __init__(self):
        self.least_left_ms = None
        self.longest_ms = 0.0
        self.longest_stop_ms = 0.0
        self.moves = 0
        self.faults = {kind: 0 for kind in FAULT_KINDS}
        self.fault_texts = []
        self.notes = {}


def add_side(total, game):
    if game.least_left_ms is not None:
        total.least_left_ms = game.least_left_ms if total.least_left_ms is None else min(
            total.least_left_ms, game.least_left_ms)
    total.longest_ms = max(total.longest_ms, game.longest_ms)
    total.longest_stop_ms = max(total.longest_stop_ms, game.longest_stop_ms)
    total.moves += game.moves
    for kind in FAULT_KINDS:
        total.faults[kind] += game.faults[kind]
    total.fault_texts += game.fault_texts
    for text, count in game.notes.items():
        total.notes[text] = total.notes.get(text, 0) + count


class GameRecord:
    def __init__(self, number, ours_white):
        self.number = number
        self.ours_white = ours_white
        self.result = None
        self.reason = None
        self.termination = None
        self.moves = []
        self.sans = []
        self.sides = {"ours": Side(), "opponent": Side()}
        self.names = {}
        self.pgn = ""
        self.log = None
        self.started = None


def end_game(record, result, reason, termination="normal"):
    """The first ending counts: a fault found while a finished game is wound up keeps the result."""
    if record.result is None:
        record.result, record.reason, record.termination = result, reason, termination


TERMINATIONS = {"time": "time forfeit", "illegal": "rules infraction", "protocol": "rules infraction",
                "no move": "abandoned"}


def end_by_fault(record, fault):
    """The engine at fault loses (unless the game was over already); the fault is counted."""
    role = fault.engine.entrant.role
    side = record.sides[role]
    side.faults[fault.kind] += 1
    side.fault_texts.append("game %d: %s" % (record.number, fault))
    at_fault_white = (role == "ours") == record.ours_white
    end_game(record, "0-1" if at_fault_white else "1-0", str(fault), TERMINATIONS[fault.kind])


def finish_search(engine, line, lines, search, record):
    """Checks a search's lines and its bestmove; returns (move, ponder move)."""
    check_lines(engine, lines, search)
    side = record.sides[engine.entrant.role]
    for text in search.notes:
        side.notes[text] = side.notes.get(text, 0) + 1
    engine.search = None
    if engine.entrant.strict:
        move, ponder, fault = check_bestmove(line, search)
        if fault:
            kind = "illegal" if move and move != "0000" and move not in search.children else "protocol"
            raise EngineFault(engine, kind, "%s: %s: %r" % (engine.name, fault, line))
        return move, ponder
    words = line.split()
    move = words[1] if len(words) > 1 else ""
    ponder = words[3] if len(words) > 3 and words[2] == "ponder" else None
    if move not in search.children:
        raise EngineFault(engine, "illegal", "%s played an illegal move %r" % (engine.name, move))
    return move, ponder


def stop_pondering(engine, record):
    """Ends a ponder search that missed (or a game that ended); its bestmove is not played."""
    search = engine.search
    stopped = send(engine, "stop")
    arrived, line, lines = wait_for(engine, "bestmove", stopped + 5.0)
    if line is None:
        raise EngineFault(engine, "no move", "%s: no bestmove within 5 s of stop while pondering" % engine.name)
    if engine.entrant.strict and arrived < stopped:
        raise EngineFault(engine, "protocol", "%s: bestmove while pondering, before stop" % engine.name)
    side = record.sides[engine.entrant.role]
    side.longest_stop_ms = max(side.longest_stop_ms, (arrived - stopped) * 1000.0)
    finish_search(engine, line, lines, search, record)


def position_command(opening, moves):
    base = "position startpos" if opening.fen is None else "position fen " + opening.fen
    return base + (" moves " + " ".join(moves) if moves else "")


def adjudicate(position, children, occurrences, plies, max_plies):
    """(result, reason, termination) when the rules end the game here, else None."""
    if not children:
        if rules.in_check(position):
            return ("0-1" if position.white else "1-0"), "checkmate", "normal"
        return "1/2-1/2", "stalemate", "normal"
    if occurrences >= 3:
        return "1/2-1/2", "threefold repetition", "normal"
    if position.halfmove >= 100:
        return "1/2-1/2", "fifty-move rule", "normal"
    if rules.insufficient_material(position):
        return "1/2-1/2", "insufficient material", "normal"
    if plies >= max_plies:
        return "1/2-1/2", "ply limit %d" % max_plies, "adjudication"
    return None


def run_game(record, config, white, black, opening):
    control = config.control
    engines = {True: white, False: black}
    start = rules.read_fen(opening.fen) if opening.fen else rules.read_fen(rules.START_FEN)
    position = start
    seen = {}
    for move in opening.moves:
        children = rules.legal_children(position)
        key = rules.repetition_key(position, children)
        seen[key] = seen.get(key, 0) + 1
        record.sans.append(rules.san(position, move, children))
        position = children[move]
    record.moves = list(opening.moves)
    clocks = {True: Clock(control), False: Clock(control)}
    for engine in (white, black):
        send(engine, "ucinewgame")
        expect(engine, "isready", "readyok", 30)
    predicted = None  # the reply the last mover ponders on, when it ponders
    while True:
        children = rules.legal_children(position)
        key = rules.repetition_key(position, children)
        seen[key] = seen.get(key, 0) + 1
        ended = adjudicate(position, children, seen[key], len(record.moves), config.max_plies)
        if ended:
            end_game(record, *ended)
            for engine in (white, black):
                if engine.search is not None:
                    stop_pondering(engine, record)
            return
        mover = engines[position.white]
        other = engines[not position.white]
        # An engine's search left open between moves is a ponder search on this move.
        started = None
        if mover.search is not None:
            if mover.search.predicted == record.moves[-1]:
                started = send(mover, "ponderhit")
                search = mover.search
            else:
                stop_pondering(mover, record)
        if started is None:
            send(mover, position_command(opening, record.moves))
            search = Search(position, mover.entrant.multipv, 0.0)
            mover.search = search
            started = search.started = send(mover, go_command(control, clocks, position.white))
        if predicted in children:
            send(other, position_command(opening, record.moves + [predicted]))
            other.search = Search(children[predicted], other.entrant.multipv, 0.0, predicted)
            other.search.started = send(other, go_command(control, clocks, not position.white, ponder=True))
        predicted = None
        clock = clocks[position.white]
        # Wait a little past the flag so that a late answer is seen as late, not as silence.
        deadline = started + (clock.left_ms + GRACE_MS) / 1000.0
        arrived, line, lines = wait_for(mover, "bestmove", deadline, (other,))
        side = record.sides[mover.entrant.role]
        if line is None:
            what = "ended its output" if mover.ended else "sent no bestmove within %.0f ms" % (
                clock.left_ms + GRACE_MS)
            raise EngineFault(mover, "no move", "%s %s" % (mover.name, what))
        if arrived < started and mover.entrant.strict:
            raise EngineFault(mover, "protocol", "%s: bestmove while pondering, before ponderhit" % mover.name)
        used = max(0.0, (arrived - started) * 1000.0)
        side.longest_ms = max(side.longest_ms, used)
        side.moves += 1
        # A simulated GUI charges its own delay on top of the engine's time.
        charged = used + config.delay_ms
        left = clock.left_ms - charged  # before the increment (and a new control's time) comes in
        side.least_left_ms = left if side.least_left_ms is None else min(side.least_left_ms, left)
        # The flag falls before the late move is read, whatever the move.
        over = charge_clock(control, clock, charged)
        if over > 0:
            raise EngineFault(mover, "time", "%s lost on time by %.1f ms (the move took %.1f ms%s)" % (
                mover.name, over, used, " and the GUI %d ms more" % config.delay_ms if config.delay_ms else ""))
        move, ponder = finish_search(mover, line, lines, search, record)
        record.sans.append(rules.san(position, move, children))
        record.moves.append(move)
        position = children[move]
        if mover.entrant.ponder and ponder:
            predicted = ponder


def play_game(config, number, opening_index, ours_white):
    """Plays one game with freshly started engines; returns its GameRecord."""
    record = GameRecord(number, ours_white)
    record.started = datetime.date.today().strftime("%Y.%m.%d")
    log = [] if config.log else None
    game_start = time.monotonic()
    opening = config.openings[opening_index]
    engines = []
    try:
        ours = start_engine(config.ours, log, game_start)
        engines.append(ours)
        opponent = start_engine(config.opponent, log, game_start)
        engines.append(opponent)
        white, black = (ours, opponent) if ours_white else (opponent, ours)
        run_game(record, config, white, black, opening)
    except EngineFault as fault:
        end_by_fault(record, fault)
    finally:
        for engine in engines:
            close_engine(engine)
    names = {"ours": config.ours.label, "opponent": config.opponent.label}
    record.names = {"white": names["ours" if ours_white else "opponent"],
                    "black": names["opponent" if ours_white else "ours"]}
    start = rules.read_fen(opening.fen or rules.START_FEN)
    tags = [("Event", config.event), ("Site", config.site), ("Date", record.started), ("Round", number),
            ("White", record.names["white"]), ("Black", record.names["black"]), ("Result", record.result),
            ("TimeControl", time_control_tag(config.control)), ("Termination", record.termination)]
    if opening.fen:
        tags += [("SetUp", "1"), ("FEN", opening.fen)]
    record.pgn = rules.pgn_text(tags, start, record.sans, record.result, record.reason)
    if log is not None:
        record.log = "game %d\n%s\n" % (number, "\n".join(log))
    return record


# ---------------------------------------------------------------- the match


def elo_summary(wins, draws, losses):
    """Score, Elo difference, its 95 % half-width and the likelihood of superiority.
    The Elo and the margin are None where the score is 0 or 1 (the logistic model has no finite answer)."""
    games = wins + draws + losses
    if games == 0:
        return None
    score = (wins + 0.5 * draws) / games

    def elo(s):  # + 0.0 turns an even score's -0.0 into 0.0
        return None if s <= 0.0 or s >= 1.0 else -400.0 * math.log10(1.0 / s - 1.0) + 0.0

    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / games
    spread = 1.959964 * math.sqrt(variance / games)
    difference = elo(score)
    low, high = elo(score - spread), elo(score + spread)
    margin = None if difference is None or low is None or high is None else (high - low) / 2.0
    los = 0.5 if wins + losses == 0 else 0.5 * (1.0 + math.erf((wins - losses) / math.sqrt(2.0 * (wins + losses))))
    return score, difference, margin, los


def result_lines(wins, draws, losses):
    summary = elo_summary(wins, draws, losses)
    games = wins + draws + losses
    if summary is None:
        return ["no games"]
    score, difference, margin, los = summary
    lines = ["%d game%s: ours +%d =%d -%d, score %.1f of %d (%.1f %%)" % (
        games, "" if games == 1 else "s", wins, draws, losses, wins + 0.5 * draws, games, 100.0 * score)]
    if difference is None:
        lines.append("Elo difference: unbounded (score %s), likelihood of superiority %.1f %%" % (
            "0" if score <= 0 else "1", 100.0 * los))
    elif margin is None:
        lines.append("Elo difference %+.1f, error bar unbounded, likelihood of superiority %.1f %%" % (
            difference, 100.0 * los))
    else:
        lines.append("Elo difference %+.1f +/- %.1f (95 %%), likelihood of superiority %.1f %%" % (
            difference, margin, 100.0 * los))
    return lines


def side_lines(label, side):
    least = "-" if side.least_left_ms is None else "%.0f ms" % side.least_left_ms
    text = "%s: %d moves, least time left %s, longest move %.0f ms, losses on time %d, illegal moves %d, " \
           "protocol faults %d, no move %d" % (label, side.moves, least, side.longest_ms, side.faults["time"],
                                               side.faults["illegal"], side.faults["protocol"],
                                               side.faults["no move"])
    if side.longest_stop_ms:
        text += ", slowest answer to a ponder stop %.0f ms" % side.longest_stop_ms
    lines = [text]
    lines += ["  note: %s (%d searches)" % (t, c) for t, c in sorted(side.notes.items())]
    return lines


def load_text():
    one, five, fifteen = os.getloadavg()
    return "%.2f %.2f %.2f" % (one, five, fifteen), one


def read_openings(path):
    """One opening a line: UCI moves from the start, or a FEN / EPD (its operations are dropped)."""
    openings = []
    with open(path) as stream:
        for number, line in enumerate(stream, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            try:
                if "/" in words[0]:
                    fields = words[:6] if len(words) >= 6 and words[4].isdigit() and words[5].isdigit() else \
                        words[:4] + ["0", "1"]
                    fen = " ".join(fields)
                    rules.read_fen(fen)
                    openings.append(Opening(fen, []))
                else:
                    rules.play_moves(rules.read_fen(rules.START_FEN), words)
                    openings.append(Opening(None, words))
            except ValueError as fault:
                raise ConfigError("%s line %d: %s" % (path, number, fault))
    if not openings:
        raise ConfigError("%s holds no openings" % path)
    return openings


def option_pairs(texts):
    pairs = []
    for text in texts:
        if "=" not in text:
            raise ConfigError("option %r: expected NAME=VALUE" % text)
        name, value = text.split("=", 1)
        pairs.append((name.strip(), value.strip()))
    return pairs


class MatchConfig:
    pass


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Referee for quenlark-uci matches.")
    parser.add_argument("--ours", required=True, help="path of our engine (quenlark-uci)")
    parser.add_argument("--opponent", help="path of the other UCI engine (default: ours again)")
    parser.add_argument("--ours-option", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--opponent-option", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--ours-name", help="name in the PGN (default: the engine's id name)")
    parser.add_argument("--opponent-name")
    parser.add_argument("--ours-ponder", action="store_true", help="let our engine ponder")
    parser.add_argument("--opponent-ponder", action="store_true")
    parser.add_argument("--strict-opponent", action="store_true", help="check the opponent's lines too")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--tc", default="10+0.1", help="base+inc or moves/base, in seconds (default 10+0.1)")
    parser.add_argument("--concurrency", type=int, default=1, help="games at once (capped at half the cores)")
    parser.add_argument("--openings", help="file of openings: UCI moves or FEN/EPD, one a line")
    parser.add_argument("--pgn", help="append every game to this PGN file")
    parser.add_argument("--event", default="quenlark-uci match")
    parser.add_argument("--report-every", type=int, default=0, metavar="N", help="print the result every N games")
    parser.add_argument("--max-plies", type=int, default=1000)
    parser.add_argument("--delay", type=int, default=0, metavar="MS",
                        help="charge MS more on every move, as a GUI's own delay does (default 0)")
    parser.add_argument("--log", help="write every protocol line, with its time, to this file")
    return parser.parse_args(argv)


def probe(entrant, default_label):
    """Starts the engine once, before any game, to check the options and learn its name, its
    threads and MultiPV (as set, or its defaults)."""
    engine = start_engine(entrant, None, time.monotonic())
    close_engine(engine)
    if entrant.ponder and "ponder" not in engine.options:
        print("warning: %s offers no Ponder option; go ponder is sent all the same" % entrant.path)
    values = dict(engine.defaults)
    values.update((name.lower(), value) for name, value in entrant.options)
    try:
        entrant.threads = max(1, int(values.get("threads") or "1"))
        entrant.multipv = max(1, int(values.get("multipv") or "1"))
    except ValueError:
        raise ConfigError("%s: Threads and MultiPV take a number" % entrant.path)
    if "threads" in engine.defaults and all(name.lower() != "threads" for name, _ in entrant.options) \
            and entrant.threads > 1:
        print("warning: %s uses %d threads by default (--%s-option Threads=1 makes it one)"
              % (entrant.path, entrant.threads, entrant.role))
    return engine.id_name or default_label


def concurrency_allowed(ours, opponent, wanted, cores):
    """(games at once, cores a game, cores at most): each game counts the cores its engines may use
    at once (with pondering both think together), and all games together use at most half the machine."""
    both_think = ours.ponder or opponent.ponder
    per_game = ours.threads + opponent.threads if both_think else max(ours.threads, opponent.threads)
    cap = max(1, cores // 2)
    return max(1, min(wanted, cap // per_game)), per_game, cap


def main(argv=None):
    args = parse_arguments(argv)
    try:
        config = MatchConfig()
        config.control = parse_time_control(args.tc)
        config.ours = Entrant(args.ours, "ours", option_pairs(args.ours_option), True, args.ours_ponder)
        config.opponent = Entrant(args.opponent or args.ours, "opponent", option_pairs(args.opponent_option),
                                     args.strict_opponent, args.opponent_ponder)
        config.openings = read_openings(args.openings) if args.openings else [
            Opening(None, line.split()) for line in OPENINGS]
        config.max_plies, config.event, config.log = args.max_plies, args.event, bool(args.log)
        config.delay_ms = args.delay
        if args.delay < 0:
            raise ConfigError("--delay must not be negative")
        config.site = platform.node() or "?"
        if args.games < 1 or args.concurrency < 1:
            raise ConfigError("--games and --concurrency must be at least 1")
        ours_label = probe(config.ours, "ours")
        opponent_label = probe(config.opponent, "opponent")
        if ours_label == opponent_label and not (args.ours_name or args.opponent_name):
            ours_label, opponent_label = ours_label + " (ours)", opponent_label + " (opponent)"
        config.ours.label = args.ours_name or ours_label
        config.opponent.label = args.opponent_name or opponent_label
    except ConfigError as error:
        print("error: %s" % error)
        return 2
    except EngineFault as fault:
        print("error: %s" % fault)
        return 1 if fault.engine.entrant.role == "ours" else 2

    cores = os.cpu_count() or 2
    concurrency, per_game, cap = concurrency_allowed(config.ours, config.opponent, args.concurrency, cores)
    load, load_one = load_text()
    print("%s vs %s, %d game%s at %s, %d at once (%d core%s a game, at most %d of %d cores busy)" % (
        config.ours.label, config.opponent.label, args.games, "" if args.games == 1 else "s",
        time_control_tag(config.control), concurrency,
        per_game, "" if per_game == 1 else "s", cap, cores))
    if concurrency < args.concurrency:
        print("concurrency lowered from %d to %d" % (args.concurrency, concurrency))
    print("load average at start: %s" % load)
    busy = concurrency * per_game
    if load_one + busy > cores:
        print("warning: the load %.1f and this match's %d cores are more than the machine's %d: "
              "time figures are approximate" % (load_one, busy, cores))
    sys.stdout.flush()

    jobs = [(number, ((number - 1) // 2) % len(config.openings), number % 2 == 1)
            for number in range(1, args.games + 1)]
    totals = {"ours": Side(), "opponent": Side()}
    tally = [0, 0, 0]  # wins, draws, losses from our side
    highest_load = load_one
    pgn = open(args.pgn, "a") if args.pgn else None
    log = open(args.log, "w") if args.log else None

    def record_game(record):
        nonlocal highest_load
        points = {"1-0": 1.0, "0-1": 0.0}.get(record.result, 0.5)
        ours_points = points if record.ours_white else 1.0 - points
        tally[0 if ours_points == 1.0 else 1 if ours_points == 0.5 else 2] += 1
        for role in totals:
            add_side(totals[role], record.sides[role])
        print("game %d: %s - %s: %s, %s, %d plies" % (record.number, record.names["white"], record.names["black"],
                                                     record.result, record.reason, len(record.moves)))
        for role in totals:
            for text in record.sides[role].fault_texts:
                print("  fault (%s): %s" % (role, text))
        if pgn:
            pgn.write(record.pgn)
            pgn.flush()
        if log and record.log:
            log.write(record.log)
            log.flush()
        highest_load = max(highest_load, os.getloadavg()[0])
        done = sum(tally)
        if args.report_every and done % args.report_every == 0 and done < args.games:
            for line in result_lines(*tally):
                print("  " + line)
        sys.stdout.flush()

    try:
        if concurrency == 1:
            for job in jobs:
                record_game(play_game(config, *job))
        else:
            with ProcessPoolExecutor(max_workers=concurrency) as pool:
                futures = [pool.submit(play_game, config, *job) for job in jobs]
                for future in as_completed(futures):
                    record_game(future.result())
    finally:
        if pgn:
            pgn.close()
        if log:
            log.close()

    for line in result_lines(*tally):
        print(line)
    for role in ("ours", "opponent"):
        for line in side_lines("%s (%s)" % (role, getattr(config, role).label), totals[role]):
            print(line)
    faults = totals["ours"].fault_texts + totals["opponent"].fault_texts
    for text in faults[:20]:
        print("fault: " + text)
    if len(faults) > 20:
        print("... and %d faults more" % (len(faults) - 20))
    load, load_one = load_text()
    highest_load = max(highest_load, load_one)
    print("load average at end: %s (highest 1-minute figure seen %.2f, %d cores)" % (load, highest_load, cores))
    if highest_load > cores:
        print("warning: the machine was overloaded during the match: time figures are approximate")
    return 1 if any(totals["ours"].faults.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
