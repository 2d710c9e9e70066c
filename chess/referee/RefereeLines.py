"""The referee's checks of an engine's lines: the info fields by grammar and sense against the
search they belong to (pv legal from the searched position, depth 1 first, nps only with a time,
hashfull in range, multipv numbering, currmove after the first second ...), the bestmove and its
ponder move, option lines, and any other line as a protocol fault.
"""
import re

import ChessRules as rules


LAN = r"[a-h][1-8][a-h][1-8][nbrq]?"
LAN_WORD = re.compile(LAN)
UNSIGNED = re.compile(r"0|[1-9][0-9]*")
SIGNED = re.compile(r"0|-?[1-9][0-9]*")
BESTMOVE = re.compile(r"bestmove (" + LAN + r"|0000)( ponder (" + LAN + r"))?")
OPTION = re.compile(r"option name (.+?) type (check|spin|combo|button|string)( default ?(.*?))?"
                    r"( min (-?\d+) max (-?\d+))?(( var .+?)*)")


INFO_NUMBERS = ("depth", "seldepth", "time", "nodes", "nps", "hashfull", "tbhits", "multipv", "currmovenumber")
MAX_DEPTH = 255
CURRMOVE_AFTER_MS = 1000
# The nps may be taken from a finer clock than the whole milliseconds of "time".
NPS_TOLERANCE = 0.05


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
            if i < len(words) and words[i] == "wdl":  # per-mille chances, adding up to 1000
                chances = words[i + 1:i + 4]
                if len(chances) != 3 or not all(UNSIGNED.fullmatch(c) for c in chances) or \
                        sum(int(c) for c in chances) != 1000:
                    raise ValueError("wdl needs three per-mille numbers adding up to 1000")
                fields["wdl"] = tuple(int(c) for c in chances)
                i += 4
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
