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


def pgn_text(tags, start, sans, result, comment=None):
    """One game in PGN: the tag pairs in the order given, the movetext wrapped below 80 columns."""
    lines = ['[%s "%s"]' % (name, str(value).replace("\\", "\\\\").replace('"', '\\"')) for name, value in tags]
    tokens = []
    number, white = start.fullmove, start.white
    for index, text in enumerate(sans):
        if white:
            tokens.append("%d." % number)
        elif index == 0:
            tokens.append("%d..." % number)
        tokens.append(text)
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
