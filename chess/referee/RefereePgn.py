"""The games in PGN: the tag pairs of a referee's game (the Chess960 Variant tag, SetUp and FEN for
a game from a position) and the movetext wrapped below 80 columns.
"""
from RefereeClocks import time_control_tag


def game_tags(config, record, opening):
    """The tag pairs of one game, in the order they are written."""
    tags = [("Event", config.event), ("Site", config.site), ("Date", record.started), ("Round", record.number),
            ("White", record.names["white"]), ("Black", record.names["black"]), ("Result", record.result),
            ("TimeControl", time_control_tag(config.control)), ("Termination", record.termination)]
    if config.chess960:
        tags.append(("Variant", "Chess960"))
    if opening.fen:
        tags += [("SetUp", "1"), ("FEN", opening.fen)]
    return tags


def move_comment(lines, used_ms):
    """A match runner's comment on an engine's move: the last score of its main line from the
    mover's view (pawns with two decimals, or M and the moves to mate), its depth and the seconds
    the move took, as in "+0.31/14 0.512s" or "-M5/20 1.000s"; None when no line gave both."""
    score = None
    for line in lines:
        words = line.split()
        if len(words) < 2 or words[0] != "info" or words[1] == "string":
            continue
        try:
            if "multipv" in words and int(words[words.index("multipv") + 1]) != 1:
                continue
            if "score" not in words or "depth" not in words:
                continue
            at = words.index("score")
            kind, value = words[at + 1], int(words[at + 2])
            depth = int(words[words.index("depth") + 1])
        except (ValueError, IndexError):
            continue  # a line the checks fault (or let pass for a lenient engine) says nothing here
        if kind == "cp":
            score = "%+.2f/%d" % (value / 100.0, depth)
        elif kind == "mate" and value != 0:
            score = "%sM%d/%d" % ("+" if value > 0 else "-", abs(value), depth)
    return None if score is None else "%s %.3fs" % (score, used_ms / 1000.0)


def pgn_text(tags, start, sans, result, comment=None, notes=None):
    """One game in PGN: the tag pairs in the order given, the movetext wrapped below 80 columns;
    `notes` (one per move, None for none) become the comments after the moves."""
    lines = ['[%s "%s"]' % (name, str(value).replace("\\", "\\\\").replace('"', '\\"')) for name, value in tags]
    tokens = []
    number, white = start.fullmove, start.white
    for index, text in enumerate(sans):
        if white:
            tokens.append("%d." % number)
        elif index == 0:
            tokens.append("%d..." % number)
        tokens.append(text)
        if notes and index < len(notes) and notes[index]:
            tokens.append("{%s}" % notes[index].replace("}", ")"))
        if not white:
            number += 1
        white = not white
    if comment:
        tokens.append("{%s}" % comment.replace("}", ")"))
    tokens.append(result)
    movetext, row = [], ""
    for token in tokens:
        if row and len(row) + 1 + len(token) > 79:
            movetext.append(row)
            row = token
        else:
            row = row + " " + token if row else token
    movetext.append(row)
    return "\n".join(lines) + "\n\n" + "\n".join(movetext) + "\n\n"
