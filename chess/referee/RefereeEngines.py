"""The referee's engine processes: starting one with its options, writing lines to it with the
moment they left, reading its lines with the moment they arrived, waiting for an answer, and
closing it; faults of an engine and of the command line.
"""
import os
import selectors
import subprocess
import time

from RefereeLines import OPTION, check_line


class ConfigError(Exception):
    pass


class EngineFault(Exception):
    def __init__(self, engine, kind, message):
        Exception.__init__(self, message)
        self.engine = engine
        self.kind = kind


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
