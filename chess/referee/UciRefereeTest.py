#!/usr/bin/env python3
"""Tests of the UCI referee: the rules and notation of ChessRules.py, the clock bookkeeping, the
info-line checks, the Elo figures, and whole games against the scripted stand-in engine of
UciRefereeStandIn.py, which plays at once and misbehaves on purpose in some modes.

    python3 chess/referee/UciRefereeTest.py [-v]
"""
import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import BalancedOpenings as book  # noqa: E402
import ChessRules as rules  # noqa: E402
import RefereePgn as pgn  # noqa: E402
import RefereeSprt as sprt  # noqa: E402
import UciReferee as referee  # noqa: E402

MATED = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"  # fool's mate
STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"


def check_perft_counts(test, cases, chess960=False):
    """Each (fen, depth, count) against the leaves the referee's own move generator counts."""
    for fen, depth, count in cases:
        with test.subTest(fen=fen):
            test.assertEqual(rules.perft(rules.read_fen(fen, chess960), depth), count)


def read_openings_text(text, name):
    """What the referee reads from an openings file called `name` that holds `text`."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, name)
        with open(path, "w") as stream:
            stream.write(text)
        return referee.read_openings(path)


class MoveGeneration(unittest.TestCase):
    def test_perft_counts(self):
        # The standard figures: castling, en passant, promotions, pins and checks in every kind.
        cases = [
            (rules.START_FEN, 3, 8902),
            ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862),
            ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812),
            ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
            ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486),
        ]
        check_perft_counts(self, cases)

    def test_fen_round_trip_and_faults(self):
        for fen in (rules.START_FEN, "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 0 12", STALEMATE):
            self.assertEqual(rules.write_fen(rules.read_fen(fen)), fen)
        bad = ["8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
               "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", rules.START_FEN.replace(" w ", " x "),
               "4k3/8/8/8/8/8/8/4K3 w K - 0 1", "4k3/8/8/8/8/8/8/4K2R w - e3 0 1", "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1"]
        for fen in bad:
            with self.subTest(fen=fen), self.assertRaises(ValueError):
                rules.read_fen(fen)

    def test_repetition_key_counts_en_passant_only_when_legal(self):
        def key(fen):
            position = rules.read_fen(fen)
            return rules.repetition_key(position, rules.legal_children(position))
        # No black pawn can take on e3.
        self.assertEqual(key("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
                         key("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"))
        # b5xc6 would leave the king on a5 to the rook on h5: the capture is not legal.
        self.assertEqual(key("4k3/8/8/KPp4r/8/8/8/8 w - c6 0 2"), key("4k3/8/8/KPp4r/8/8/8/8 w - - 0 2"))
        self.assertNotEqual(key("4k3/8/8/1Pp4r/8/8/8/K7 w - c6 0 2"), key("4k3/8/8/1Pp4r/8/8/8/K7 w - - 0 2"))

    def test_insufficient_material(self):
        cases = [("4k3/8/8/8/8/8/8/4K3 w - - 0 1", True), ("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", True),
                 ("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", True),
                 ("2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", False),  # bishops on squares of both colours
                 ("3bk3/8/8/8/8/8/8/2B1K3 w - - 0 1", True),  # c1 and d8 are both dark
                 ("1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1", False), ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", False),
                 ("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", False)]
        for fen, dead in cases:
            with self.subTest(fen=fen):
                self.assertEqual(rules.insufficient_material(rules.read_fen(fen)), dead)

    def test_adjudication(self):
        def judge(fen, occurrences=1, plies=0):
            position = rules.read_fen(fen)
            return referee.adjudicate(position, rules.legal_children(position), occurrences, plies, 100)
        self.assertEqual(judge(MATED), ("0-1", "checkmate", "normal"))
        self.assertEqual(judge(STALEMATE), ("1/2-1/2", "stalemate", "normal"))
        self.assertEqual(judge(rules.START_FEN, occurrences=3)[1], "threefold repetition")
        self.assertIsNone(judge(rules.START_FEN, occurrences=2))
        self.assertEqual(judge("4k3/8/8/8/8/8/8/R3K3 w - - 100 80")[1], "fifty-move rule")
        self.assertIsNone(judge("4k3/8/8/8/8/8/8/R3K3 w - - 99 80"))
        # Mate on the hundredth half-move still counts as mate.
        self.assertEqual(judge("R3k3/8/4K3/8/8/8/8/8 b - - 100 80")[1], "checkmate")
        self.assertEqual(judge("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1")[1], "insufficient material")
        self.assertEqual(judge(rules.START_FEN, plies=100), ("1/2-1/2", "ply limit 100", "adjudication"))
        # Knight moves out and back twice: the start position stands for the third time after ply 8.
        position, seen, counts = rules.read_fen(rules.START_FEN), {}, []
        for move in "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8".split() + [None]:
            children = rules.legal_children(position)
            key = rules.repetition_key(position, children)
            seen[key] = seen.get(key, 0) + 1
            counts.append(seen[key])
            if move:
                position = children[move]
        self.assertEqual(counts, [1, 1, 1, 1, 2, 2, 2, 2, 3])


class Notation(unittest.TestCase):
    def sans(self, fen, moves):
        position, texts = rules.read_fen(fen), []
        for move in moves.split():
            texts.append(rules.san(position, move))
            position = rules.legal_children(position)[move]
        return " ".join(texts)

    def test_san(self):
        cases = [
            (rules.START_FEN, "e2e4 a7a6 e4e5 d7d5 e5d6", "e4 a6 e5 d5 exd6"),  # en passant
            (rules.START_FEN, "f2f3 e7e5 g2g4 d8h4", "f3 e5 g4 Qh4#"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8", "O-O O-O-O"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1 e8g8", "O-O-O O-O"),  # the rook on d1 checks nothing
            ("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O"),
            ("3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O+"),
            ("8/P7/8/8/8/8/k7/4K3 w - - 0 1", "a7a8q", "a8=Q+"),
            ("8/P7/8/8/8/8/k7/4K3 w - - 0 1", "a7a8n", "a8=N"),
            ("1n6/P7/8/8/8/8/k7/4K3 w - - 0 1", "a7b8r", "axb8=R"),
            ("4k3/8/8/8/8/8/8/1N1K1N2 w - - 0 1", "b1d2", "Nbd2"),
            ("4k3/8/8/8/8/8/8/1N1K1N2 w - - 0 1", "f1d2", "Nfd2"),
            ("4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"),
            ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"),
            ("4k3/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1", "a1b2", "Q1b2"),
            ("4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", "Nxd5"),
            ("4k3/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "g1h1", ""),  # not legal: no move
        ]
        for fen, moves, expected in cases:
            with self.subTest(fen=fen, moves=moves):
                if expected:
                    self.assertEqual(self.sans(fen, moves), expected)
                else:
                    with self.assertRaises((ValueError, KeyError)):
                        self.sans(fen, moves)

    def test_pgn_text(self):
        start = rules.read_fen(rules.START_FEN)
        text = pgn.pgn_text([("Event", 'a "quoted" event'), ("Result", "0-1")], start,
                              ["f3", "e5", "g4", "Qh4#"], "0-1", "checkmate")
        self.assertEqual(text, '[Event "a \\"quoted\\" event"]\n[Result "0-1"]\n\n'
                               '1. f3 e5 2. g4 Qh4# {checkmate} 0-1\n\n')
        black = rules.read_fen("4k3/8/8/8/8/8/8/R3K3 b - - 0 12")
        self.assertEqual(pgn.pgn_text([], black, ["Kd7", "Ra7+"], "*").split("\n\n")[1], "12... Kd7 13. Ra7+ *")
        # The engines' score comments after their moves, none after the opening's.
        notes = [None, "+0.31/14 0.512s", None, "-M1/3 0.020s"]
        self.assertEqual(pgn.pgn_text([], start, ["f3", "e5", "g4", "Qh4#"], "0-1", None, notes).split("\n\n")[1],
                         "1. f3 e5 {+0.31/14 0.512s} 2. g4 Qh4# {-M1/3 0.020s} 0-1")
        long_game = ["Nf3", "Nf6", "Ng1", "Ng8"] * 30
        movetext = pgn.pgn_text([], start, long_game, "1/2-1/2").split("\n\n")[1]
        self.assertTrue(all(len(line) < 80 for line in movetext.split("\n")))
        self.assertEqual(movetext.split(), [token for number in range(60) for token in
                                            ["%d." % (number + 1)] + long_game[2 * number:2 * number + 2]]
                         + ["1/2-1/2"])

    def test_move_comment(self):
        cases = [
            (["info depth 1 score cp 12 nodes 20 pv e2e4", "info depth 14 score cp 31 nodes 900 pv e2e4"], 512,
             "+0.31/14 0.512s"),
            (["info depth 9 score cp -125 upperbound nodes 5 pv e2e4"], 1000, "-1.25/9 1.000s"),
            (["info depth 20 score mate -5 pv e2e4", "info string a note"], 1000, "-M5/20 1.000s"),
            (["info depth 3 score mate 2 pv e2e4"], 20, "+M2/3 0.020s"),
            # The main line's score, not the second line's.
            (["info depth 7 multipv 1 score cp 0 pv e2e4", "info depth 7 multipv 2 score cp -40 pv d2d4"], 5,
             "+0.00/7 0.005s"),
            (["info depth 7 nodes 100", "info string score cp 5 depth 3", "info depth x score cp 5"], 5, None),
            ([], 5, None),
        ]
        for lines, used_ms, expected in cases:
            with self.subTest(lines=lines):
                self.assertEqual(pgn.move_comment(lines, used_ms), expected)

    def test_openings_file(self):
        openings = read_openings_text("# a comment line\n\ne2e4 c7c5  # Sicilian\n"
                                      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n"
                                      "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - bm c4; id \"x\";\n",
                                      "openings.txt")
        self.assertEqual([(o.fen, o.moves) for o in openings], [
            (None, ["e2e4", "c7c5"]),
            ("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", []),
            ("rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1", [])])
        for text, fault in (("e2e4 e7e5 e5e4\n", "line 1: move 3, e5e4, is not legal"),
                            ("e2e4\n8/8/8/8/8/8/8/8 w - -\n", "line 2: each side needs exactly one king"),
                            ("# nothing\n", "holds no openings")):
            with self.subTest(text=text), self.assertRaises(referee.ConfigError) as caught:
                read_openings_text(text, "openings.txt")
            self.assertIn(fault, str(caught.exception))

    def test_epd_counters(self):
        openings = read_openings_text(
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - ce 12; hmvc 0; fmvn 2;\n"
            "4k3/8/8/8/8/8/8/R3K3 b - - id \"x\"; fmvn 31; hmvc 7;\n"
            "4k3/8/8/8/8/8/8/R3K3 b - - bm Kd7;\n", "openings.epd")
        self.assertEqual([o.fen for o in openings], [
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
            "4k3/8/8/8/8/8/8/R3K3 b - - 7 31", "4k3/8/8/8/8/8/8/R3K3 b - - 0 1"])

    def test_built_in_openings_are_legal_and_distinct(self):
        self.assertGreaterEqual(len(referee.OPENINGS), 30)
        self.assertEqual(len(set(referee.OPENINGS)), len(referee.OPENINGS))
        for line in referee.OPENINGS:
            with self.subTest(line=line):
                rules.play_moves(rules.read_fen(rules.START_FEN), line.split())


class Chess960(unittest.TestCase):
    def test_start_positions(self):
        self.assertEqual(rules.chess960_start_fen(518), rules.START_FEN)
        self.assertEqual(rules.chess960_start_fen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1")
        self.assertEqual(rules.chess960_start_fen(959), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1")
        rows = {rules.chess960_start_fen(n).split("/")[-1].split()[0] for n in range(960)}
        self.assertEqual(len(rows), 960)
        for row in rows:
            self.assertEqual(sorted(row), sorted("RNBQKBNR"))
            self.assertLess(row.index("R"), row.index("K"))
            self.assertLess(row.index("K"), row.rindex("R"))
            self.assertNotEqual(row.index("B") % 2, row.rindex("B") % 2)
        for bad in (-1, 960):
            with self.assertRaises(ValueError):
                rules.chess960_start_fen(bad)

    def test_perft_counts(self):
        # Stockfish's counts (UCI_Chess960): the king and rook swap, the king stays, the rook next
        # to the king, castling blocked by the other rook, c1 seen through b1 once the rook leaves.
        cases = [
            ("5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w Gg - 0 1", 3, 6808),
            ("6kr/p6p/8/8/8/8/P6P/6KR w Hh - 0 1", 4, 7929),
            ("rk6/8/8/8/8/8/8/RK6 w Aa - 0 1", 4, 19894),
            ("1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", 3, 10720),
            ("5rkr/p6p/8/8/8/8/P6P/5RKR w HFhf - 0 1", 3, 4518),
            ("r3k3/8/8/8/8/8/8/rR3K2 w B - 0 1", 3, 2341),
            ("1r4kr/8/8/1b6/8/8/8/1R4KR b Hhb - 0 1", 3, 14783),
            ("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3, 12189),
        ]
        check_perft_counts(self, cases, chess960=True)

    def test_castling_moves_fen_and_san(self):
        position = rules.read_fen("1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", True)
        self.assertIn("c1d1", rules.legal_moves(position))
        self.assertNotIn("c1b1", rules.legal_moves(position))  # d1 holds the other rook
        self.assertEqual(rules.write_fen(position), "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w KQkq - 0 1")
        self.assertEqual(rules.san(position, "c1d1"), "O-O")
        after = rules.play_moves(position, ["c1d1", "c8d8"])
        self.assertEqual(rules.write_fen(after), "1r3rk1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 2 2")
        queen_side = rules.read_fen("rk6/p7/8/8/8/8/P7/RK6 w Qq - 0 1", True)
        self.assertEqual(rules.san(queen_side, "b1a1"), "O-O-O")
        self.assertEqual(rules.write_fen(rules.play_moves(queen_side, ["b1a1"])), "rk6/p7/8/8/8/8/P7/2KR4 b q - 1 1")
        # A file letter where KQkq would name the outer rook; rights lost by rook and king moves.
        inner = rules.read_fen("r3k2r/8/8/8/8/8/8/R1R1K2R w KC - 0 1", True)
        self.assertEqual(rules.write_fen(inner), "r3k2r/8/8/8/8/8/8/R1R1K2R w KC - 0 1")
        self.assertEqual(rules.write_fen(rules.play_moves(inner, ["c1c2"])).split()[2], "K")
        # With the a1 rook gone from the first rank, the c1 rook is the outermost: Q again.
        self.assertEqual(rules.write_fen(rules.play_moves(inner, ["a1a2"])).split()[2], "KQ")
        self.assertEqual(rules.write_fen(rules.play_moves(inner, ["e1e2"])).split()[2], "-")
        self.assertEqual(rules.write_fen(rules.play_moves(inner, ["h1h8"])).split()[2], "C")
        for bad in ("4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/4K2R w B - 0 1",
                    "4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", "4k3/8/8/8/8/8/8/K5RR w HG - 0 1",
                    "r3k2r/8/8/8/8/8/8/R3K2R w Kx - 0 1"):
            with self.subTest(fen=bad), self.assertRaises(ValueError):
                rules.read_fen(bad, True)


class Clocks(unittest.TestCase):
    def test_parse_and_tag(self):
        for text, moves, base, inc, tag in [("10+0.1", 0, 10000, 100, "10+0.1"), ("1+0.01", 0, 1000, 10, "1+0.01"),
                                            ("40/4", 40, 4000, 0, "40/4"), ("40/4+0.05", 40, 4000, 50, "40/4+0.05"),
                                            ("60", 0, 60000, 0, "60")]:
            control = referee.parse_time_control(text)
            self.assertEqual((control.moves, control.base_ms, control.inc_ms), (moves, base, inc))
            self.assertEqual(referee.time_control_tag(control), tag)
        for text in ("", "abc", "0+1", "0/4", "40/0", "10+", "-1+0"):
            with self.subTest(text=text), self.assertRaises(referee.ConfigError):
                referee.parse_time_control(text)

    def test_repeating_control_counts_down_and_adds_the_base(self):
        control = referee.parse_time_control("40/4")
        clocks = {True: referee.Clock(control), False: referee.Clock(control)}
        self.assertEqual(referee.go_command(control, clocks, True),
                         "go wtime 4000 btime 4000 winc 0 binc 0 movestogo 40")
        sent = []
        for move in range(45):
            sent.append(referee.moves_to_go(control, clocks[True]))
            self.assertEqual(referee.charge_clock(control, clocks[True], 50.0), 0.0)
            if move == 38:
                self.assertEqual(referee.go_command(control, clocks, True),
                                 "go wtime 2050 btime 4000 winc 0 binc 0 movestogo 1")
                self.assertEqual(referee.go_command(control, clocks, False),
                                 "go wtime 2050 btime 4000 winc 0 binc 0 movestogo 40")
        self.assertEqual(sent[:40], list(range(40, 0, -1)))
        self.assertEqual(sent[40:], [40, 39, 38, 37, 36])
        self.assertEqual(clocks[True].left_ms, 4000 - 45 * 50 + 4000)

    def test_sudden_death_increment_and_flag(self):
        control = referee.parse_time_control("1+0.01")
        clock = referee.Clock(control)
        self.assertEqual(referee.charge_clock(control, clock, 300.0), 0.0)
        self.assertEqual(clock.left_ms, 710.0)
        clocks = {True: clock, False: referee.Clock(control)}
        self.assertEqual(referee.go_command(control, clocks, False), "go wtime 710 btime 1000 winc 10 binc 10")
        self.assertEqual(referee.go_command(control, clocks, True, ponder=True),
                         "go ponder wtime 710 btime 1000 winc 10 binc 10")
        self.assertAlmostEqual(referee.charge_clock(control, clock, 722.5), 12.5)  # flag fell: no increment
        # Running out on the move that completes a control is a loss too: the base comes after the move.
        control = referee.parse_time_control("2/0.1")
        clock = referee.Clock(control)
        self.assertEqual(referee.charge_clock(control, clock, 60.0), 0.0)
        self.assertAlmostEqual(referee.charge_clock(control, clock, 41.0), 1.0)

    def test_concurrency_cap(self):
        def entrant(threads, ponder):
            one = referee.Entrant("x", "ours", [], True, ponder)
            one.threads = threads
            return one
        cases = [((1, False, 1, False, 8, 16), (8, 1, 8)), ((1, False, 1, False, 20, 16), (8, 1, 8)),
                 ((1, True, 1, False, 8, 16), (4, 2, 8)), ((4, False, 1, False, 8, 16), (2, 4, 8)),
                 ((1, False, 7, False, 4, 15), (1, 7, 7)), ((1, False, 1, False, 4, 2), (1, 1, 1)),
                 ((1, False, 1, False, 1, 1), (1, 1, 1)), ((4, True, 4, True, 3, 16), (1, 8, 8))]
        for (t1, p1, t2, p2, wanted, cores), expected in cases:
            with self.subTest(case=(t1, p1, t2, p2, wanted, cores)):
                self.assertEqual(referee.concurrency_allowed(entrant(t1, p1), entrant(t2, p2), wanted, cores), expected)


def new_search(fen=rules.START_FEN, multipv=1):
    return referee.Search(rules.read_fen(fen), multipv, 0.0)


GOOD = "info depth 1 score cp 20 nodes 20 time 0 pv e2e4"


class InfoLines(unittest.TestCase):
    def test_info_table(self):
        # (lines already seen in this search, the line, when it arrived (s after go), fault or None)
        cases = [
            ([], "info depth 1 score cp 20 nodes 20 time 0 pv e2e4", 0.5, None),
            ([], "info depth 1 seldepth 3 multipv 1 score cp 20 nodes 20 nps 20000 hashfull 0 time 1 pv e2e4 e7e5",
             0.5, None),
            ([], "info nodes 5 time 0 depth 1 score mate 3 lowerbound pv g1f3", 0.5, None),
            ([], "info  depth 1  score cp -15 upperbound nodes 9 time 0 pv d2d4 ", 0.5, None),
            ([], "info string anything at all: depth 99 nps", 0.5, None),
            ([], "info depth 1 string the rest is text", 0.5, None),
            ([GOOD], "info depth 12 currmove g1f3 currmovenumber 3", 1.5, None),
            ([GOOD], "info depth 9 seldepth 14 score cp 31 hashfull 1000 time 2000 nodes 3000000 nps 1500000 "
                     "pv g1f3 g8f6 c2c4", 2.5, None),
            ([GOOD, "info depth 2 score cp 5 nodes 90 time 3 pv e2e4"], "info depth 2 score cp 7 nodes 95 time 3 "
             "pv d2d4", 0.5, None),
            ([], "info", 0.5, "without fields"),
            ([], "info depth", 0.5, "depth needs a number"),
            ([], "info depth -1", 0.5, "depth needs a number"),
            ([], "info depth 01", 0.5, "depth needs a number"),
            ([], "info depth 1 depth 2", 0.5, "depth given twice"),
            ([], "info depth 1 tbhits 0", 0.5, None),
            ([], "info depth 1 tbhits x", 0.5, "tbhits needs a number"),
            ([], "info depth 1 speed 0", 0.5, "unknown info field 'speed'"),
            ([], "info depth 1 score cp 5 wdl 400 300 300 nodes 9 time 0 pv e2e4", 0.5, None),
            ([], "info depth 1 score cp 5 wdl 400 300 nodes 9 time 0 pv e2e4", 0.5, "wdl needs three"),
            ([], "info depth 1 score cp 5 wdl 400 300 301 nodes 9 time 0 pv e2e4", 0.5, "wdl needs three"),
            ([], "info depth 2 score cp 0 nodes 40 time 0 pv e2e4", 0.5, "first depth reported is 2, not 1"),
            ([], "info depth 0 score cp 0", 0.5, "depth 0 out of range"),
            ([], "info depth 1 score cp 0 nodes 10 nps 10000 time 0 pv e2e4", 0.5, "nps with time 0"),
            ([], "info depth 1 nodes 1000 nps 5 time 10", 0.5, "nps 5 does not follow"),
            ([], "info depth 1 nodes 1000 nps 200000 time 10", 0.5, "nps 200000 does not follow"),
            ([], "info depth 1 score cp 0 time 0 pv e2e5", 0.5, "pv move 1, e2e5, is not legal"),
            ([], "info depth 1 score cp 0 time 0 pv e2e4 e2e4", 0.5, "pv move 2, e2e4, is not legal"),
            # After 3. Qh5+ the king must be helped: a7a6 leaves it in check.
            ([], "info depth 1 score cp 0 time 0 pv e2e4 f7f5 d1h5 a7a6", 0.5, "pv move 4, a7a6, is not legal"),
            ([], "info depth 1 score cp 0 time 0 pv", 0.5, "pv needs at least one move"),
            ([], "info depth 1 score centi 3 pv e2e4", 0.5, "score needs cp or mate"),
            ([], "info depth 1 score cp 3 lowerbound upperbound", 0.5, "upperbound given twice"),
            ([], "info depth 1 lowerbound", 0.5, "without a score"),
            ([], "info depth 1 score mate 0 pv e2e4", 0.5, "score mate 0"),
            ([], "info depth 1 hashfull 1001", 0.5, "hashfull 1001 above 1000"),
            ([], "info depth 1 multipv 2 score cp 0 pv e2e4", 0.5, "multipv 2 with MultiPV 1"),
            ([], "info depth 1 multipv 0 score cp 0 pv e2e4", 0.5, "multipv 0"),
            ([GOOD], "info depth 1 currmove e2e4 currmovenumber 1", 0.9, "currmove within the first second"),
            ([GOOD], "info currmovenumber 1", 0.5, "currmove within the first second"),
            ([GOOD], "info currmove e2e5", 1.5, "currmove e2e5 is not a legal move"),
            ([GOOD], "info currmovenumber 21", 1.5, "currmovenumber 21 with 20 legal moves"),
            ([GOOD], "info currmovenumber 0", 1.5, "currmovenumber 0 with 20 legal moves"),
            ([GOOD, "info depth 3 nodes 100 time 5"], "info depth 2", 0.5, "depth went down from 3 to 2"),
            ([GOOD, "info depth 3 nodes 100 time 5"], "info depth 3 nodes 99", 0.5, "nodes went down"),
            ([GOOD, "info depth 3 nodes 100 time 5"], "info depth 3 time 4", 0.5, "time went down"),
        ]
        for before, line, arrived, fault in cases:
            with self.subTest(line=line):
                search = new_search()
                for earlier in before:
                    self.assertIsNone(referee.check_info(earlier, search, 0.5))
                answer = referee.check_info(line, search, arrived)
                if fault is None:
                    self.assertIsNone(answer)
                else:
                    self.assertIn(fault, answer or "")

    def test_positions_without_moves_and_multipv(self):
        self.assertIsNone(referee.check_info("info depth 0 score mate 0", new_search(MATED), 0.1))
        self.assertIn("needs score mate 0", referee.check_info("info depth 0 score cp 0", new_search(MATED), 0.1))
        self.assertIn("depth 1 in a position", referee.check_info("info depth 1 score mate 0", new_search(MATED), 0))
        self.assertIsNone(referee.check_info("info depth 0 score cp 0", new_search(STALEMATE), 0.1))
        search = new_search(multipv=3)
        self.assertIn("multipv 2 before any multipv 1", referee.check_info("info depth 1 multipv 2 pv e2e4", search, 0))
        for k, move in ((1, "e2e4"), (2, "d2d4"), (3, "c2c4"), (1, "d2d4"), (3, "e2e4")):
            self.assertIsNone(referee.check_info("info depth 1 multipv %d score cp 0 pv %s" % (k, move), search, 0))
        self.assertIn("multipv 4 with MultiPV 3", referee.check_info("info depth 1 multipv 4 pv e2e4", search, 0))
        # Fewer legal moves than MultiPV lines: a king with three moves.
        self.assertIn("multipv 4 with MultiPV 8 and 3 legal moves", referee.check_info(
            "info depth 1 multipv 4 pv a1a2", new_search("k7/8/8/8/8/8/8/K7 w - - 0 1", 8), 0))

    def test_other_lines(self):
        cases = [("uciok", None), ("readyok", None), ("id name Quenlark", None), ("id author someone", None),
                 ("info string a note", None), ("option name Hash type spin default 32 min 1 max 1024", None),
                 ("option name Move Overhead type spin default 50 min 0 max 5000", None),
                 ("option name Clear Hash type button", None), ("option name Ponder type check default false", None),
                 ("option name Style type combo default Normal var Solid var Normal", None),
                 ("option name Hash type spin default 2000 min 1 max 1024", "spin default outside"),
                 ("option name Hash type spin default 32", "without min and max"),
                 ("option name Ponder type check default maybe", "true or false"),
                 ("option name Ponder type toggle", "malformed option"),
                 ("info depth 1 score cp 0 pv e2e4", "while nothing is searched"),
                 ("bestmove e2e4", "bestmove while nothing is searched"),
                 ("fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "not a UCI line"),
                 ("", "not a UCI line"), ("id nickname q", "not a UCI line")]
        for line, fault in cases:
            with self.subTest(line=line):
                answer = referee.check_line(line, None, 0.0)
                if fault is None:
                    self.assertIsNone(answer)
                else:
                    self.assertIn(fault, answer)

    def test_bestmove(self):
        cases = [("bestmove e2e4", ("e2e4", None, None)), ("bestmove e2e4 ponder e7e5", ("e2e4", "e7e5", None)),
                 ("bestmove e2e5", ("e2e5", None, "bestmove e2e5 is not legal")),
                 ("bestmove e2e4 ponder e2e4", ("e2e4", "e2e4", "ponder move e2e4 is not legal after e2e4")),
                 ("bestmove 0000", ("0000", None, "bestmove 0000 with legal moves")),
                 ("bestmove e2e4 ponder", (None, None, "malformed")), ("bestmove", (None, None, "malformed")),
                 ("bestmove e2e4 e7e5", (None, None, "malformed"))]
        for line, (move, ponder, fault) in cases:
            with self.subTest(line=line):
                got = referee.check_bestmove(line, new_search())
                self.assertEqual(got[:2], (move, ponder))
                if fault is None:
                    self.assertIsNone(got[2])
                else:
                    self.assertIn(fault, got[2])
        self.assertEqual(referee.check_bestmove("bestmove 0000", new_search(MATED)), ("0000", None, None))
        # A pv with a second move but no ponder move is noted, not a fault.
        search = new_search()
        referee.check_info("info depth 1 score cp 0 pv e2e4 e7e5", search, 0)
        self.assertIsNone(referee.check_bestmove("bestmove e2e4", search)[2])
        self.assertEqual(search.notes, ["no ponder move though the pv has a second move"])


class Elo(unittest.TestCase):
    def test_figures(self):
        # Worked by hand: s = 0.7 gives 400 log10(7/3) = 147.19; the per-game variance is
        # (60 * 0.09 + 20 * 0.04 + 20 * 0.49) / 100 = 0.16, so s = 0.7 +/- 1.96 * 0.04
        # = 0.6216 .. 0.7784, that is 86.22 .. 218.25 Elo; erf(40 / sqrt(160)) = 0.999992.
        score, elo, margin, los = referee.elo_summary(60, 20, 20)
        self.assertAlmostEqual(score, 0.7)
        self.assertAlmostEqual(elo, 147.19, places=2)
        self.assertAlmostEqual(margin, (218.25 - 86.22) / 2, places=1)
        self.assertAlmostEqual(los, 0.999996, places=5)
        # s = 0.625: 400 log10(5/3) = 88.74; erf(5 / sqrt(30)) = erf(0.9129) = 0.8033.
        score, elo, margin, los = referee.elo_summary(10, 5, 5)
        self.assertAlmostEqual(elo, 88.74, places=2)
        self.assertAlmostEqual(los, 0.9016, places=4)
        score, elo, margin, los = referee.elo_summary(7, 3, 7)
        self.assertEqual((score, elo, los), (0.5, 0.0, 0.5))
        self.assertGreater(margin, 0.0)
        self.assertAlmostEqual(referee.elo_summary(3, 4, 9)[1], -referee.elo_summary(9, 4, 3)[1])
        self.assertEqual(referee.elo_summary(0, 10, 0), (0.5, 0.0, 0.0, 0.5))
        self.assertIsNone(referee.elo_summary(0, 0, 0))
        self.assertEqual(referee.elo_summary(4, 0, 0)[1:3], (None, None))

    def test_result_lines(self):
        self.assertEqual(referee.result_lines(60, 20, 20), [
            "100 games: ours +60 =20 -20, score 70.0 of 100 (70.0 %)",
            "Elo difference +147.2 +/- 66.0 (95 %), likelihood of superiority 100.0 %"])
        self.assertEqual(referee.result_lines(0, 0, 2)[1],
                         "Elo difference: unbounded (score 0), likelihood of superiority 7.9 %")


class Pairs(unittest.TestCase):
    # Worked by hand (x: a pair's points / 2; the LLR takes every count half a pair larger):
    # counts 3 11 21 15 7 with the prior are 3.5 11.5 21.5 15.5 7.5, N = 59.5 pairs;
    # sum n x = 11.5/4 + 21.5/2 + 15.5 * 3/4 + 7.5 = 32.75, so mu = 0.550420;
    # sum n x^2 = 11.5/16 + 21.5/4 + 15.5 * 9/16 + 7.5 = 22.3125, so E x^2 = 0.375 and
    # var = 0.375 - 0.550420^2 = 0.072038. For [0, 10]: s0 = 0.5, s1 = 1 / (1 + 10^-0.025)
    # = 1 / 1.944061 = 0.514387, and LLR = 59.5 * 0.014387 * (1.100840 - 1.014387) / (2 * 0.072038)
    # = 59.5 * 0.014387 * 0.086453 / 0.144076 = 0.5137.
    COUNTS = [3, 11, 21, 15, 7]

    def test_llr_of_a_hand_worked_count(self):
        self.assertAlmostEqual(sprt.sprt_llr(self.COUNTS, 0, 10), 0.5137, places=4)
        # The same games seen from the other side, tested as [-10, 0]: the ratio turns over.
        self.assertAlmostEqual(sprt.sprt_llr(self.COUNTS[::-1], -10, 0), -0.5137, places=4)
        # One drawn pair, [0, 400]: with the prior 0.5 0.5 1.5 0.5 0.5, N = 3.5, mu = 0.5 and
        # var = 2 * 0.5 * (1/4 + 1/16) / 3.5 = 0.089286; s1 = 1 / (1 + 10^-1) = 0.909091, so
        # LLR = 3.5 * 0.409091 * (1 - 0.5 - 0.909091) / (2 * 0.089286) = -3.2802.
        self.assertAlmostEqual(sprt.sprt_llr([0, 0, 1, 0, 0], 0, 400), -3.2802, places=4)

    def test_bounds_and_verdicts(self):
        # ln(0.05 / 0.95) and ln(0.95 / 0.05); alpha 0.05, beta 0.1: ln(0.1 / 0.95), ln(0.9 / 0.05).
        self.assertEqual([round(b, 4) for b in sprt.sprt_bounds(0.05, 0.05)], [-2.9444, 2.9444])
        self.assertEqual([round(b, 4) for b in sprt.sprt_bounds(0.05, 0.1)], [-2.2513, 2.8904])
        test = sprt.Sprt(0, 400, 0.05, 0.05)
        # Double wins in a row (LLR 2.557 after four, 4.064 after five): H1 with the fifth.
        self.assertEqual(sprt.sprt_verdict(test, [0, 0, 0, 0, 4])[1], None)
        self.assertEqual(sprt.sprt_verdict(test, [0, 0, 0, 0, 5])[1], "H1")
        self.assertEqual(sprt.sprt_verdict(test, [0, 0, 1, 0, 0])[1], "H0")
        self.assertEqual(sprt.sprt_verdict(sprt.Sprt(0, 10, 0.05, 0.05), self.COUNTS)[1], None)

    def test_figures_and_report(self):
        # Without the prior: N = 57, mu = 31.5 / 57 = 0.552632, E x^2 = 21.375 / 57 = 0.375, so
        # var = 0.069598; Elo 400 log10(0.552632 / 0.447368) = 36.71; mu +/- 1.96 sqrt(var / 57)
        # = 0.484144 .. 0.621120, that is -11.02 .. 85.87 Elo; normalized: 0.052632 / sqrt(2 var)
        # * 800 / ln 10 = 49.01, +/- 1.96 / sqrt(2 * 57) * 800 / ln 10 = 63.78.
        elo, margin, normalized, normalized_margin = sprt.pair_summary(self.COUNTS)
        self.assertAlmostEqual(elo, 36.71, places=2)
        self.assertAlmostEqual(margin, (85.87 + 11.02) / 2, places=1)
        self.assertAlmostEqual(normalized, 49.01, places=2)
        self.assertAlmostEqual(normalized_margin, 63.78, places=2)
        self.assertEqual(sprt.pair_lines(self.COUNTS, sprt.Sprt(0, 10, 0.05, 0.05)), [
            "57 pairs, ours scoring 0, 0.5, 1, 1.5, 2: 3 11 21 15 7",
            "Elo from the pairs +36.7 +/- 48.4 (95 %), normalized Elo +49.0 +/- 63.8",
            "SPRT [0, 10] (logistic Elo), alpha 0.05, beta 0.05: LLR 0.51 (-2.94, 2.94)"])
        self.assertEqual(sprt.pair_lines([0, 0, 0, 0, 1]), [
            "1 pair, ours scoring 0, 0.5, 1, 1.5, 2: 0 0 0 0 1",
            "Elo from the pairs unbounded (score 1), normalized Elo none (the pairs have no spread)"])
        self.assertEqual(sprt.pair_lines([0, 0, 2, 0, 0])[1],
                         "Elo from the pairs +0.0 +/- 0.0 (95 %), normalized Elo none (the pairs have no spread)")
        self.assertEqual(sprt.pair_lines([0] * 5), ["0 pairs, ours scoring 0, 0.5, 1, 1.5, 2: 0 0 0 0 0"])


# ---------------------------------------------------------------- whole games against a stand-in engine


class WholeGames(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def engine(self, mode):
        path = os.path.join(self.folder.name, "fake-" + mode)
        with open(path, "w") as stream:
            # -S: the stand-in needs no site packages, and starts in a fraction of the time without them.
            stream.write("#!/bin/sh\nexec %s -S %s %s\n" % (sys.executable, os.path.join(HERE, "UciRefereeStandIn.py"),
                                                          mode))
        os.chmod(path, 0o755)
        return path

    def match(self, ours, opponent, *extra):
        pgn = os.path.join(self.folder.name, "games.pgn")
        log = os.path.join(self.folder.name, "games.log")
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            status = referee.main(["--ours", self.engine(ours), "--opponent", self.engine(opponent),
                                   "--pgn", pgn, "--log", log, "--max-plies", "30"] + list(extra))
        texts = []
        for path in (pgn, log):
            if os.path.exists(path):
                with open(path) as stream:
                    texts.append(stream.read())
            else:
                texts.append("")
        return status, output.getvalue(), texts[0], texts[1]

    def test_clean_match_with_ponder_and_a_repeating_control(self):
        status, output, pgn, log = self.match("good", "good", "--games", "2", "--tc", "3/20", "--opponent-ponder")
        self.assertEqual(status, 0, output)
        self.assertIn("2 games: ours +0 =2 -0, score 1.0 of 2 (50.0 %)", output)
        self.assertIn("Elo difference +0.0 +/- 0.0 (95 %)", output)
        self.assertEqual(len(re.findall(r'\[TimeControl "3/20"\]', pgn)), 2)
        self.assertEqual(len(re.findall(r'\[Termination "adjudication"\]', pgn)), 2)
        self.assertIn('[White "fake (ours)"]\n[Black "fake (opponent)"]', pgn)
        self.assertIn("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5.", pgn)
        self.assertIn("> fake (opponent): setoption name Ponder value true", log)
        self.assertIn("> fake (ours): setoption name Ponder value false", log)
        game = log.split("\ngame ")[0]
        # White's own go lines in game 1 (ours is white): movestogo 3, 2, 1 and again, the clock
        # growing by the control's 20 s after every third move.
        lines = re.findall(r"> fake \(ours\): go (ponder )?wtime (\d+) btime \d+ winc 0 binc 0 movestogo (\d+)", game)
        plain = [(int(w), int(m)) for p, w, m in lines if not p]
        self.assertGreaterEqual(len(plain), 6)
        self.assertEqual([m for _, m in plain[:6]], [3, 2, 1, 3, 2, 1])
        self.assertGreater(plain[3][0], 20000 + plain[2][0] - 5000)
        self.assertLessEqual(plain[1][0], plain[0][0])
        self.assertIn("> fake (opponent): ponderhit", game)
        self.assertIn("> fake (opponent): stop", game)

    def test_both_sides_pondering(self):
        status, output, pgn, log = self.match("good", "good", "--games", "2", "--tc", "10+0.1", "--ours-ponder",
                                              "--opponent-ponder", "--strict-opponent")
        self.assertEqual(status, 0, output)
        self.assertIn("protocol faults 0, no move 0", output.split("opponent (fake (opponent)): ")[1])
        for role in ("ours", "opponent"):
            self.assertIn("> fake (%s): ponderhit" % role, log)
            self.assertIn("> fake (%s): stop" % role, log)

    def test_games_from_a_fen_with_black_to_move(self):
        openings = os.path.join(self.folder.name, "openings.epd")
        fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"
        with open(openings, "w") as stream:
            stream.write(fen + "\n")
        status, output, pgn, log = self.match("good", "good", "--openings", openings, "--tc", "10")
        self.assertEqual(status, 0, output)
        self.assertEqual(pgn.count('[SetUp "1"]\n[FEN "%s"]\n\n2... ' % fen), 2)
        self.assertIn("> fake (ours): position fen %s moves " % fen, log)

    def test_chess960_games_from_seeded_random_starts(self):
        status, output, pgn, log = self.match("good", "good", "--games", "4", "--tc", "10", "--chess960",
                                              "--seed", "7")
        self.assertEqual(status, 0, output)
        self.assertIn("4 games: ours ", output)
        self.assertEqual(pgn.count('[Variant "Chess960"]\n[SetUp "1"]\n[FEN "'), 4)
        fens = re.findall(r'\[FEN "([^"]+)"\]', pgn)
        self.assertEqual(fens[0], fens[1])  # one start a pair of games, colours swapped
        self.assertEqual(fens[2], fens[3])
        self.assertNotEqual(fens[0], fens[2])
        for fen in fens:
            self.assertIn(fen, [rules.chess960_start_fen(n) for n in range(960)])
        for role in ("ours", "opponent"):
            self.assertIn("> fake (%s): setoption name UCI_Chess960 value true" % role, log)
        self.assertIn("> fake (ours): position fen %s moves " % fens[0], log)
        again = self.match("good", "good", "--games", "4", "--tc", "10", "--chess960", "--seed", "7")[2]
        self.assertEqual(re.findall(r'\[FEN "([^"]+)"\]', again)[4:], fens)  # the file grew by the same four

    def test_our_faults_lose_the_game_and_fail_the_match(self):
        # Only the slow mode has a short clock: a stand-in loaded by other tests never comes near 10 s.
        for mode, control, counter, termination in [("illegal", "10", "illegal moves 1", "rules infraction"),
                                                    ("badinfo", "10", "protocol faults 1", "rules infraction"),
                                                    ("slow", "0.1", "losses on time 1", "time forfeit")]:
            with self.subTest(mode=mode):
                status, output, pgn, _ = self.match(mode, "good", "--games", "1", "--tc", control)
                self.assertEqual(status, 1, output)
                self.assertIn("ours (fake (ours)): ", output)
                self.assertIn(counter, output.split("ours (fake (ours)): ")[1].split("\n")[0])
                self.assertIn('[Result "0-1"]', pgn)  # ours had white
                self.assertIn('[Termination "%s"]' % termination, pgn)
                if mode == "slow":
                    self.assertRegex(output, r"lost on time by (3\d\d|[4-9]\d\d|\d{4,})\.\d ms")
                os.remove(os.path.join(self.folder.name, "games.pgn"))

    def test_a_gui_delay_is_charged_on_every_move(self):
        # The stand-in answers at once: without the delay its clock hardly moves.
        status, output, pgn, log = self.match("good", "good", "--games", "1", "--tc", "10", "--delay", "150")
        self.assertEqual(status, 0, output)
        game = log.split("\ngame ")[0]
        clocks = [int(w) for w in re.findall(r"> fake \(ours\): go wtime (\d+) btime", game)]
        self.assertGreaterEqual(len(clocks), 10)
        self.assertEqual(clocks[0], 10000)
        for before, after in zip(clocks, clocks[1:]):
            self.assertLessEqual(after, before - 150)
            self.assertGreater(after, before - 450)
        # 150 ms a move flags a 1 s clock by the seventh move, white's (ours) first.
        status, output, pgn, _ = self.match("good", "good", "--games", "1", "--tc", "1", "--delay", "150")
        self.assertEqual(status, 1, output)
        self.assertIn('[Termination "time forfeit"]', pgn)
        self.assertIn('[Result "0-1"]', pgn)
        self.assertRegex(output, r"lost on time by \d+\.\d ms \(the move took \d+\.\d ms and the GUI 150 ms more\)")
        status, output, _, _ = self.match("good", "good", "--games", "1", "--tc", "1")
        self.assertEqual(status, 0, output)

    def test_opponent_faults_only_lose_it_the_game(self):
        status, output, pgn, _ = self.match("good", "illegal", "--games", "2", "--tc", "10")
        self.assertEqual(status, 0, output)
        self.assertIn("ours +2 =0 -0", output)
        self.assertIn("opponent played an illegal move 'a1a1'", output.replace("fake (opponent)", "opponent"))

    def test_sprt_stops_at_the_first_pair_across_a_bound(self):
        # [0, 400] (the Pairs tests work the figures out): one drawn pair takes the LLR to -3.28;
        # won pairs take it to 2.56 after four and 4.06 after five. One game at a time, the
        # verdict comes with the last game of that pair and no game is played after it.
        status, output, pgn, _ = self.match("good", "good", "--games", "40", "--tc", "10", "--sprt", "0", "400")
        self.assertEqual(status, 0, output)
        self.assertIn("1 pair, ours scoring 0, 0.5, 1, 1.5, 2: 0 0 1 0 0\n", output)
        self.assertIn("\nSPRT: H0 (Elo 0) accepted after 2 games, LLR -3.28 reached -2.94\n", output)
        self.assertEqual(pgn.count("[Event "), 2)
        os.remove(os.path.join(self.folder.name, "games.pgn"))
        # Three at once: the two games still running at the verdict are played out and left out.
        status, output, pgn, _ = self.match("good", "illegal", "--games", "40", "--tc", "10", "--sprt", "0", "400",
                                            "--concurrency", "3", "--report-every", "4")
        self.assertEqual(status, 0, output)
        self.assertIn("at most 40 games", output)
        # Every report gives the LLR of the pairs finished so far (a game of the next pair may come first).
        reports = re.findall(r"\n  (\d) pairs?, ours scoring 0, 0.5, 1, 1.5, 2: 0 0 0 0 \d\n.*\n"
                             r"  SPRT \[0, 400\] \(logistic Elo\), alpha 0.05, beta 0.05: LLR (\S+) \(-2.94, 2.94\)\n",
                             output)
        self.assertEqual(len(reports), 2, output)
        for pairs, llr in reports:
            self.assertEqual(llr, {"1": "-0.63", "2": "0.25", "3": "1.29", "4": "2.56"}[pairs])
        self.assertIn("\n5 pairs, ours scoring 0, 0.5, 1, 1.5, 2: 0 0 0 0 5\n", output)
        verdict = re.search(r"\nSPRT: H1 \(Elo 400\) accepted after (\d+) games, LLR 4.06 reached 2.94\n", output)
        self.assertIsNotNone(verdict, output)
        self.assertIn(int(verdict.group(1)), (10, 11))  # game 11 may end before game 10
        self.assertEqual(pgn.count("[Event "), int(verdict.group(1)))
        self.assertIn("\n2 games still running at the verdict played out and left out\n", output)
        os.remove(os.path.join(self.folder.name, "games.pgn"))
        status, output, pgn, _ = self.match("good", "illegal", "--games", "4", "--tc", "10", "--sprt", "0", "400")
        self.assertIn("\nSPRT: no verdict after 4 games, LLR 0.25 between -2.94 and 2.94\n", output)
        self.assertEqual(pgn.count("[Event "), 4)

    def test_sprt_arguments_are_checked_before_any_game(self):
        for extra, fault in ((["--sprt", "5", "0"], "--sprt needs ELO0 below ELO1"),
                             (["--sprt", "0", "5", "--alpha", "0"], "--alpha and --beta must lie between 0 and 1"),
                             (["--sprt", "0", "5", "--alpha", "0.5", "--beta", "0.5"], "their sum below 1")):
            with self.subTest(extra=extra):
                status, output, pgn, _ = self.match("good", "good", *extra)
                self.assertEqual(status, 2)
                self.assertIn(fault, output)
                self.assertEqual(pgn, "")

    def test_openings_from_a_file_go_one_a_pair_in_a_seeded_order(self):
        openings = os.path.join(self.folder.name, "openings.txt")
        firsts = ["e2e4", "d2d4", "c2c4", "g1f3", "b2b3", "f2f4"]
        with open(openings, "w") as stream:
            stream.write("\n".join(firsts) + "\n")
        sans = {"e2e4": "e4", "d2d4": "d4", "c2c4": "c4", "g1f3": "Nf3", "b2b3": "b3", "f2f4": "f4"}
        orders = {}
        for seed, games in (("1", "12"), ("1", "14"), ("2", "12")):
            with self.subTest(seed=seed, games=games):
                status, output, pgn, _ = self.match("good", "good", "--openings", openings, "--games", games,
                                                    "--seed", seed, "--max-plies", "2", "--tc", "10")
                self.assertEqual(status, 0, output)
                played = re.findall(r"\n\n1\. (\S+)", pgn)
                self.assertEqual(played[0::2], played[1::2])  # a pair shares its opening
                pairs = played[0::2]
                self.assertEqual(sorted(pairs[:6]), sorted(sans.values()))  # each once before any again
                self.assertNotEqual(pairs[:6], [sans[m] for m in firsts])  # shuffled
                orders.setdefault(seed, pairs[:6])
                self.assertEqual(orders[seed], pairs[:6])
                warning = "warning: 7 pairs of games but 6 openings: the openings are played again after 6 pairs"
                if games == "14":
                    self.assertIn(warning, output)
                    self.assertEqual(pairs[6], pairs[0])
                else:
                    self.assertNotIn("warning: 6 pairs", output)
                os.remove(os.path.join(self.folder.name, "games.pgn"))
        self.assertNotEqual(orders["1"], orders["2"])

    def test_unknown_option_stops_before_any_game(self):
        status, output, pgn, _ = self.match("good", "nooption", "--opponent-option", "Hash=4")
        self.assertEqual(status, 2)
        self.assertIn("has no option 'Hash'", output)
        self.assertEqual(pgn, "")


class Book(unittest.TestCase):
    def test_committed_book_is_balanced_and_distinct(self):
        path = os.path.join(HERE, "openings", "balanced.epd")
        openings = referee.read_openings(path)  # every position legal
        self.assertGreaterEqual(len(openings), 1000)
        self.assertEqual(len({" ".join(o.fen.split()[:4]) for o in openings}), len(openings))
        with open(path) as stream:
            for line in stream:
                with self.subTest(line=line):
                    score = re.fullmatch(r"\S+ w \S+ \S+ ce (-?\d+); hmvc \d+; fmvn 5;\n", line)
                    self.assertIsNotNone(score)  # eight plies from the start: white to move on move 5
                    self.assertLessEqual(abs(int(score.group(1))), 80)

    def test_position_key_keeps_only_a_lawful_en_passant_square(self):
        start = rules.read_fen(rules.START_FEN)
        self.assertEqual(book.position_key(rules.play_moves(start, ["e2e4"])),
                         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -")
        self.assertEqual(book.position_key(rules.play_moves(start, ["e2e4", "d7d5", "e4e5", "f7f5"])),
                         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6")

    def test_generator_keeps_the_positions_within_the_margin(self):
        with tempfile.TemporaryDirectory() as folder:
            engine = os.path.join(folder, "fake-material")
            with open(engine, "w") as stream:
                stream.write("#!/bin/sh\nexec %s -S %s material\n" % (sys.executable,
                                                                        os.path.join(HERE, "UciRefereeStandIn.py")))
            os.chmod(engine, 0o755)

            def make(seed, margin, jobs):
                path = os.path.join(folder, "book-%s-%s-%s.epd" % (seed, margin, jobs))
                with contextlib.redirect_stderr(io.StringIO()):
                    self.assertEqual(book.main(["--engine", engine, "--output", path, "--count", "12", "--seed", seed,
                                                "--plies", "6", "--margin", margin, "--jobs", jobs]), 0)
                with open(path) as stream:
                    return stream.read()
            texts = {(margin, jobs): make("3", margin, jobs) for margin, jobs in (("0", "1"), ("150", "1"),
                                                                                ("150", "2"))}
            self.assertEqual(texts[("150", "1")], texts[("150", "2")])  # the same book whatever the jobs
            self.assertNotEqual(make("4", "150", "1"), texts[("150", "1")])
            scores = {}
            for margin in ("0", "150"):
                lines = texts[(margin, "1")].splitlines()
                self.assertEqual(len(lines), 12)
                for line in lines:
                    fields = re.fullmatch(r"(\S+ [wb] \S+ \S+) ce (-?\d+); hmvc (\d+); fmvn 4;", line)
                    self.assertIsNotNone(fields, line)
                    position = rules.read_fen(fields.group(1) + " 0 1")
                    pieces = "".join(piece for piece in position.squares if piece != ".")
                    worth = sum(v * (pieces.count(p.upper()) - pieces.count(p)) for p, v in
                                (("p", 100), ("n", 300), ("b", 300), ("r", 500), ("q", 900)))
                    self.assertEqual(int(fields.group(2)), worth)
                    scores.setdefault(margin, set()).add(worth)
            self.assertEqual(scores["0"], {0})
            self.assertTrue(scores["150"] <= {-100, 0, 100} and scores["150"] != {0}, scores)


if __name__ == "__main__":
    unittest.main()
