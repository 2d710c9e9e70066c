"""One game between two engines: the opening played in, each move asked for under the clocks
(pondering on the GUI's side with go ponder, then ponderhit or stop), every line checked, the
rules' endings (mate, stalemate, repetition, the fifty-move rule, dead material, the ply limit)
and the faults that lose a game.
"""
import datetime
import time

import ChessRules as rules
from RefereeClocks import Clock, charge_clock, go_command
from RefereeEngines import EngineFault, check_lines, close_engine, expect, send, start_engine, wait_for
from RefereeLines import Search, check_bestmove
from RefereePgn import game_tags, move_comment, pgn_text


GRACE_MS = 2000  # how long past a flag the referee still waits, to say how late the answer was
FAULT_KINDS = ("time", "illegal", "protocol", "no move")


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
        self.notes = []  # beside each of sans: the engine's score comment, None for the opening's moves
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
    start = rules.read_fen(opening.fen or rules.START_FEN, config.chess960)
    position = start
    seen = {}
    for move in opening.moves:
        children = rules.legal_children(position)
        key = rules.repetition_key(position, children)
        seen[key] = seen.get(key, 0) + 1
        record.sans.append(rules.san(position, move, children))
        record.notes.append(None)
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
        record.notes.append(move_comment([text for _, text in lines], used))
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
    start = rules.read_fen(opening.fen or rules.START_FEN, config.chess960)
    record.pgn = pgn_text(game_tags(config, record, opening), start, record.sans, record.result, record.reason,
                          record.notes)
    if log is not None:
        record.log = "game %d\n%s\n" % (number, "\n".join(log))
    return record
