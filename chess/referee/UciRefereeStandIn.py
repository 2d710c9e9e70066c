#!/usr/bin/env python3
"""A stand-in UCI engine for the referee's tests: it answers every go at once with a move picked
from the position, and predicts the reply the same rule picks on every other move (so pondering
both hits and misses). A command other than ponderhit, stop, isready or quit while it ponders
gets a line that is not UCI, which the referee's checks call a fault. A mode makes it misbehave
on purpose:

    good      plays by the rules
    illegal   its third move is illegal
    badinfo   its second search reports an nps with time 0
    slow      thinks 400 ms over its first move
    nooption  offers no options
    material  scores every position by its material, from the side to move's view

    python3 chess/referee/UciRefereeStandIn.py MODE
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ChessRules as rules  # noqa: E402


VALUES = {"p": 100, "n": 300, "b": 300, "r": 500, "q": 900, "k": 0}


def material(position):
    """Centipawns of material, the side to move's minus the other side's."""
    total = sum(VALUES[piece.lower()] * (1 if piece.isupper() else -1)
                for piece in position.squares if piece != ".")
    return total if position.white else -total


def pick(position):
    moves = rules.legal_moves(position)
    return moves[(position.fullmove * 7 + (0 if position.white else 3)) % len(moves)]


def answer(position):
    move = pick(position)
    after = rules.legal_children(position)[move]
    replies = rules.legal_moves(after)
    line = "bestmove " + move
    if replies:
        line += " ponder " + (pick(after) if position.fullmove % 2 else replies[-1])
    return line


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main(mode):
    position, searches, pondering, chess960 = None, 0, None, False
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if pondering is not None and words[0] not in ("ponderhit", "stop", "isready", "quit"):
            # A GUI fault: the referee checks this line and calls it a protocol fault.
            say("GUI fault: %s while pondering" % words[0])
        if words[0] == "uci":
            say("id name fake")
            say("id author the tests")
            if mode != "nooption":
                say("option name Hash type spin default 1 min 1 max 16")
                say("option name Ponder type check default false")
                say("option name UCI_Chess960 type check default false")
            say("uciok")
        elif words[:3] == ["setoption", "name", "UCI_Chess960"]:
            chess960 = words[-1] == "true"
        elif words[0] == "isready":
            say("readyok")
        elif words[0] == "position":
            moves = words.index("moves") if "moves" in words else len(words)
            fen = rules.START_FEN if words[1] == "startpos" else " ".join(words[2:moves])
            position = rules.play_moves(rules.read_fen(fen, chess960), words[moves + 1:])
        elif words[0] == "go":
            searches += 1
            if mode == "slow" and searches == 1:
                time.sleep(0.4)
            nps = " nps 5000" if mode == "badinfo" and searches == 2 else ""
            score = material(position) if mode == "material" else 0
            say("info depth 1 score cp %d nodes 5%s time 0 pv %s" % (score, nps, pick(position)))
            if "ponder" in words:
                pondering = position
            elif mode == "illegal" and searches == 3:
                say("bestmove a1a1")
            else:
                say(answer(position))
        elif words[0] in ("ponderhit", "stop") and pondering is not None:
            say(answer(pondering))
            pondering = None
        elif words[0] == "quit":
            break


if __name__ == "__main__":
    main(sys.argv[1])
