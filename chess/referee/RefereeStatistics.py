"""The match's figures: score, Elo difference with its 95 % error bar and the likelihood of
superiority, one line per engine of its time and fault figures, and the machine's load.
"""
import math
import os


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
