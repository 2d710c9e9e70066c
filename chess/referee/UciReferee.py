#!/usr/bin/env python3
"""Referee for matches between quenlark-uci and another UCI engine (or another build of itself).

Plays pairs of games from a list of openings (each with the colours swapped), as
many at once as --concurrency allows (never more than half the machine's cores
busy), and keeps the rules itself with the pure-Python move generator of
ChessRules.py beside it: mate, stalemate, threefold repetition, the fifty-move
rule and dead material end a game. It keeps both clocks from its own send and
receive times (sudden death base+inc, or moves/base repeating, with movestogo
counting down to the next control), declares a loss on time and by how much,
and can ponder on the GUI's side (go ponder, then ponderhit or stop). With
--chess960 it plays Chess960 from seeded random starts (UCI_Chess960 set on
both engines, castling written king-takes-rook, the PGN Variant tag).
Every line of our engine is checked: info fields by grammar and sense (pv
legal from the searched position, depth 1 first, nps only with a time,
hashfull in range, multipv numbering, currmove after the first second ...),
the bestmove and its ponder move legal; any other line is a protocol fault.

    python3 chess/referee/UciReferee.py --ours build/quenlark-uci --opponent /usr/games/glaurung \\
        --games 40 --tc 10+0.1 --concurrency 4 --pgn glaurung.pgn
    python3 chess/referee/UciReferee.py --ours new/quenlark-uci --opponent old/quenlark-uci \\
        --tc 40/4 --ours-option "Move Overhead=30" --games 200

At the end (and every --report-every games) it prints wins, draws and losses
from our side, the Elo difference with its 95 % error bar and the likelihood
of superiority, the pairs' results (the pentanomial: pairs we scored 0, 0.5,
1, 1.5 and 2 points in) with their Elo and normalized Elo, and per engine the
least time left, the longest move and the faults. Openings from a file are
played in an order shuffled by --seed, each by one pair until all have been
(more pairs than openings are warned of and start again from the first).
With --sprt ELO0 ELO1 the match is a sequential probability ratio test on the
pairs (RefereeSprt.py), logistic Elo ELO0 against ELO1 at --alpha and --beta
(0.05 each); every report gives its log-likelihood ratio with the bounds, and
the match stops at the first pair that takes the ratio across a bound (the
games still running then are played out but left out of the figures and the
PGN) or at --games, by default two games an opening:

    python3 chess/referee/UciReferee.py --ours new/quenlark-uci --opponent old/quenlark-uci \\
        --ours-option OwnBook=false --opponent-option OwnBook=false --concurrency 7 \\
        --openings chess/referee/openings/balanced.epd --sprt 0 5 --tc 8+0.08

The parts live beside this file: ChessRules.py (the rules),
RefereeEngines.py (engine processes), RefereeLines.py (line checks),
RefereeClocks.py (time controls), RefereeGames.py (one game),
RefereeSchedule.py (which games run when), RefereeStatistics.py (the figures),
RefereeSprt.py (the pairs and the SPRT) and RefereePgn.py (PGN). Exit
status 0 when no game of ours ended by a fault, 1 when our engine broke the
protocol, played an illegal move, sent no move or lost on time (the other
engine's faults only lose it the game), 2 on a bad command line or an engine
that cannot start.
"""
import argparse
import os
import platform
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ChessRules as rules  # noqa: E402
# The names the match and its tests use, from the modules that hold them.
from RefereeClocks import (Clock, TimeControl, charge_clock, go_command, moves_to_go,  # noqa: E402,F401
                           parse_time_control, time_control_tag)
from RefereeEngines import ConfigError, EngineFault, Entrant, probe  # noqa: E402,F401
from RefereeGames import FAULT_KINDS, Opening, Side, adjudicate, add_side, play_game  # noqa: E402,F401
from RefereeLines import Search, check_bestmove, check_info, check_line, parse_info  # noqa: E402,F401
from RefereeSchedule import concurrency_allowed, match_jobs, play_games  # noqa: E402,F401
from RefereeSprt import (Sprt, pair_index, pair_lines, sprt_llr, sprt_title,  # noqa: E402,F401
                         sprt_verdict)
from RefereeStatistics import elo_summary, load_text, result_lines, side_lines  # noqa: E402,F401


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


def epd_counters(words):
    """The half-move clock and move number of an EPD line's hmvc and fmvn operations (0 and 1
    without them)."""
    found = {"hmvc": "0", "fmvn": "1"}
    for operation in " ".join(words[4:]).split(";"):
        parts = operation.split()
        if len(parts) == 2 and parts[0] in found and parts[1].isdigit():
            found[parts[0]] = parts[1]
    return [found["hmvc"], found["fmvn"]]


def read_openings(path, chess960=False):
    """One opening a line: UCI moves from the start, or a FEN / EPD (of its operations only
    hmvc and fmvn are kept). In Chess960 every opening is a FEN, its castling field X-FEN or
    Shredder-FEN."""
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
                        words[:4] + epd_counters(words)
                    fen = " ".join(fields)
                    rules.read_fen(fen, chess960)
                    openings.append(Opening(fen, []))
                elif chess960:
                    raise ValueError("a Chess960 opening is a FEN")
                else:
                    rules.play_moves(rules.read_fen(rules.START_FEN), words)
                    openings.append(Opening(None, words))
            except ValueError as fault:
                raise ConfigError("%s line %d: %s" % (path, number, fault))
    if not openings:
        raise ConfigError("%s holds no openings" % path)
    return openings


def chess960_openings(count, seed):
    """`count` start positions drawn from the 960 by a generator seeded with `seed`."""
    draw = random.Random(seed)
    return [Opening(rules.chess960_start_fen(draw.randrange(960)), []) for _ in range(count)]


def option_pairs(texts):
    pairs = []
    for text in texts:
        if "=" not in text:
            raise ConfigError("option %r: expected NAME=VALUE" % text)
        name, value = text.split("=", 1)
        pairs.append((name.strip(), value.strip()))
    return pairs


def sprt_result(sprt, verdict, games, pentanomial):
    """The SPRT's answer: the hypothesis accepted and when, or none at the end of the games."""
    if verdict:
        hypothesis, llr, at = verdict[0]
        if hypothesis == "H1":
            return "SPRT: H1 (Elo %g) accepted after %d games, LLR %.2f reached %.2f" % (
                sprt.elo1, at, llr, sprt.upper)
        return "SPRT: H0 (Elo %g) accepted after %d games, LLR %.2f reached %.2f" % (sprt.elo0, at, llr, sprt.lower)
    llr = sprt_llr(pentanomial, sprt.elo0, sprt.elo1) if sum(pentanomial) else 0.0
    return "SPRT: no verdict after %d games, LLR %.2f between %.2f and %.2f" % (games, llr, sprt.lower, sprt.upper)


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
    parser.add_argument("--games", type=int,
                        help="games to play (default 2); with --sprt the most (default two an opening)")
    parser.add_argument("--sprt", nargs=2, type=float, metavar=("ELO0", "ELO1"),
                        help="stop once the SPRT on game pairs accepts Elo ELO0 or ELO1 (logistic Elo)")
    parser.add_argument("--alpha", type=float, default=0.05, help="the SPRT's false positive rate (0.05)")
    parser.add_argument("--beta", type=float, default=0.05, help="the SPRT's false negative rate (0.05)")
    parser.add_argument("--tc", default="10+0.1", help="base+inc or moves/base, in seconds (default 10+0.1)")
    parser.add_argument("--concurrency", type=int, default=1, help="games at once (capped at half the cores)")
    parser.add_argument("--openings", help="file of openings: UCI moves or FEN/EPD, one a line")
    parser.add_argument("--chess960", action="store_true",
                        help="play Chess960 (UCI_Chess960 set on both engines): random starts, one a pair of "
                             "games, or the FENs of --openings")
    parser.add_argument("--seed", type=int, default=1,
                        help="seed of the order of --openings and of the random Chess960 starts (default 1)")
    parser.add_argument("--pgn", help="append every game to this PGN file")
    parser.add_argument("--event", default="quenlark-uci match")
    parser.add_argument("--report-every", type=int, default=0, metavar="N", help="print the result every N games")
    parser.add_argument("--max-plies", type=int, default=1000)
    parser.add_argument("--delay", type=int, default=0, metavar="MS",
                        help="charge MS more on every move, as a GUI's own delay does (default 0)")
    parser.add_argument("--log", help="write every protocol line, with its time, to this file")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_arguments(argv)
    try:
        config = MatchConfig()
        config.control = parse_time_control(args.tc)
        config.ours = Entrant(args.ours, "ours", option_pairs(args.ours_option), True, args.ours_ponder)
        config.opponent = Entrant(args.opponent or args.ours, "opponent", option_pairs(args.opponent_option),
                                     args.strict_opponent, args.opponent_ponder)
        config.chess960 = args.chess960
        if args.chess960:
            for entrant in (config.ours, config.opponent):
                if all(name.lower() != "uci_chess960" for name, _ in entrant.options):
                    entrant.options.append(("UCI_Chess960", "true"))
        sprt = None
        if args.sprt:
            if not args.sprt[0] < args.sprt[1]:
                raise ConfigError("--sprt needs ELO0 below ELO1")
            if not (0.0 < args.alpha < 1.0 and 0.0 < args.beta < 1.0 and args.alpha + args.beta < 1.0):
                raise ConfigError("--alpha and --beta must lie between 0 and 1, their sum below 1")
            sprt = Sprt(args.sprt[0], args.sprt[1], args.alpha, args.beta)
        games = args.games
        if args.openings:
            config.openings = read_openings(args.openings, args.chess960)
            random.Random(args.seed).shuffle(config.openings)
        elif args.chess960:
            if games is None:
                games = 2 * 960 if sprt else 2
            config.openings = chess960_openings((games + 1) // 2, args.seed)
        else:
            config.openings = [Opening(None, line.split()) for line in OPENINGS]
        if games is None:
            games = 2 * len(config.openings) if sprt else 2
        config.max_plies, config.event, config.log = args.max_plies, args.event, bool(args.log)
        config.delay_ms = args.delay
        if args.delay < 0:
            raise ConfigError("--delay must not be negative")
        config.site = platform.node() or "?"
        if games < 1 or args.concurrency < 1:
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
    print("%s vs %s, %s%d game%s at %s, %d at once (%d core%s a game, at most %d of %d cores busy)" % (
        config.ours.label, config.opponent.label, "at most " if sprt else "", games, "" if games == 1 else "s",
        time_control_tag(config.control), concurrency,
        per_game, "" if per_game == 1 else "s", cap, cores))
    if concurrency < args.concurrency:
        print("concurrency lowered from %d to %d" % (args.concurrency, concurrency))
    pairs = (games + 1) // 2
    if pairs > len(config.openings):
        print("warning: %d pairs of games but %d openings: the openings are played again after %d pairs" % (
            pairs, len(config.openings), len(config.openings)))
    if sprt:
        print("%s: H1 accepted at LLR %.2f, H0 at %.2f" % (sprt_title(sprt), sprt.upper, sprt.lower))
    print("load average at start: %s" % load)
    busy = concurrency * per_game
    if load_one + busy > cores:
        print("warning: the load %.1f and this match's %d cores are more than the machine's %d: "
              "time figures are approximate" % (load_one, busy, cores))
    sys.stdout.flush()

    jobs = match_jobs(games, len(config.openings))
    totals = {"ours": Side(), "opponent": Side()}
    tally = [0, 0, 0]  # wins, draws, losses from our side
    pentanomial = [0] * 5  # pairs in which we scored 0, 0.5, 1, 1.5, 2 points
    halves = {}  # pair number -> our points in its one finished game
    verdict = []  # (hypothesis, LLR, games) once the SPRT has its answer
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
        pair = (record.number - 1) // 2
        if pair in halves:
            pentanomial[pair_index(halves.pop(pair) + ours_points)] += 1
            if sprt:
                llr, hypothesis = sprt_verdict(sprt, pentanomial)
                if hypothesis:
                    verdict.append((hypothesis, llr, done))
        else:
            halves[pair] = ours_points
        if args.report_every and done % args.report_every == 0 and done < games and not verdict:
            for line in result_lines(*tally) + pair_lines(pentanomial, sprt):
                print("  " + line)
        sys.stdout.flush()
        return bool(verdict)

    try:
        dropped = play_games(config, jobs, concurrency, record_game)
    finally:
        if pgn:
            pgn.close()
        if log:
            log.close()

    for line in result_lines(*tally) + pair_lines(pentanomial, sprt):
        print(line)
    if sprt:
        print(sprt_result(sprt, verdict, sum(tally), pentanomial))
        if dropped:
            print("%d game%s still running at the verdict played out and left out" % (
                dropped, "" if dropped == 1 else "s"))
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
