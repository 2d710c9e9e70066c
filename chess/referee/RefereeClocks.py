"""Time controls and the clocks the referee keeps: sudden death base+inc, or moves/base repeating
with movestogo counting down to the next control; the go line both clocks give and the charge of
one move's time, with how far past the flag it went.
"""
import re

from RefereeEngines import ConfigError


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
