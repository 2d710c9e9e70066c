"""The figures of game pairs (one opening, the colours swapped) and the sequential test on them.

A pair scores 0, 0.5, 1, 1.5 or 2 points for us; the counts of the five are the pentanomial.
Scaled to a score x of 0, 1/4, 1/2, 3/4 or 1 a pair, their mean and variance give the Elo with
its 95 % error bar, the normalized Elo and the generalized SPRT's log-likelihood ratio. Pairs
are counted rather than games because the two games of a pair are not independent (a lopsided
opening wins for both colours): the variance of the pairs holds that, the variance of the
games does not.

The SPRT's hypotheses are logistic Elo differences, as engine-testing frameworks write `[0, 5]`:
H0 says Elo = elo0, H1 says Elo = elo1, and the score a pair expects under each is
s = 1 / (1 + 10^(-Elo / 400)). The log-likelihood ratio is the normal approximation of the
GSPRT,

    LLR = N (s1 - s0) (2 mu - s0 - s1) / (2 var),

the log of the ratio of two normal likelihoods with the pairs' own variance, over N pairs of
mean score mu. The test accepts H1 once the LLR reaches ln((1 - beta) / alpha) and H0 once it
falls to ln(beta / (1 - alpha)). In the ratio every count is taken half a pair larger (the
Jeffreys prior of the five results): the first few pairs, often all alike, then have a spread,
and no verdict comes from a variance near 0.
"""
import math

PAIR_SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)  # the five pair results, scaled to a score of 0..1
PRIOR_COUNT = 0.5
Z95 = 1.959964
NELO_SCALE = 800.0 / math.log(10.0)  # normalized Elo over t = (mu - 1/2) / sigma a game


def logistic_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def score_elo(score):
    """The logistic Elo of a score, None where the score is 0 or 1."""
    return None if score <= 0.0 or score >= 1.0 else -400.0 * math.log10(1.0 / score - 1.0) + 0.0


def pair_index(points):
    """Our points from one pair (0, 0.5, 1, 1.5 or 2) as the pentanomial's index 0..4."""
    return int(round(points * 2))


def moments(counts):
    """(pairs, mean score, variance of one pair's score) of the counts, None when there are none."""
    pairs = float(sum(counts))
    if pairs <= 0:
        return None
    mean = sum(n * x for n, x in zip(counts, PAIR_SCORES)) / pairs
    variance = sum(n * (x - mean) ** 2 for n, x in zip(counts, PAIR_SCORES)) / pairs
    return pairs, mean, variance


def pair_summary(counts):
    """(Elo, its 95 % half-width, normalized Elo, its 95 % half-width) of the pairs; a figure the
    data leaves unbounded (a score of 0 or 1, no spread) is None. None when there are no pairs."""
    found = moments(counts)
    if found is None:
        return None
    pairs, mean, variance = found
    spread = Z95 * math.sqrt(variance / pairs)
    elo, low, high = score_elo(mean), score_elo(mean - spread), score_elo(mean + spread)
    margin = None if elo is None or low is None or high is None else (high - low) / 2.0
    if variance > 0.0:
        # A pair's score has half the variance of a game's when the games are independent.
        normalized = (mean - 0.5) / math.sqrt(2.0 * variance) * NELO_SCALE + 0.0
        normalized_margin = Z95 / math.sqrt(2.0 * pairs) * NELO_SCALE
    else:
        normalized = normalized_margin = None
    return elo, margin, normalized, normalized_margin


def sprt_bounds(alpha, beta):
    """(lower, upper): H0 is accepted at or below the lower, H1 at or above the upper."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def sprt_llr(counts, elo0, elo1):
    """The log-likelihood ratio of H1 (Elo = elo1) over H0 (Elo = elo0) for the pentanomial counts."""
    pairs, mean, variance = moments([n + PRIOR_COUNT for n in counts])
    s0, s1 = logistic_score(elo0), logistic_score(elo1)
    return pairs * (s1 - s0) * (2.0 * mean - s0 - s1) / (2.0 * variance)


class Sprt:
    """An SPRT as the command line asks for it."""

    def __init__(self, elo0, elo1, alpha, beta):
        self.elo0, self.elo1, self.alpha, self.beta = elo0, elo1, alpha, beta
        self.lower, self.upper = sprt_bounds(alpha, beta)


def sprt_verdict(sprt, counts):
    """(LLR, "H0", "H1" or None) for the counts so far."""
    llr = sprt_llr(counts, sprt.elo0, sprt.elo1)
    return llr, "H1" if llr >= sprt.upper else "H0" if llr <= sprt.lower else None


def elo_text(value):
    return "%g" % value


def sprt_title(sprt):
    return "SPRT [%s, %s] (logistic Elo), alpha %g, beta %g" % (elo_text(sprt.elo0), elo_text(sprt.elo1),
                                                                  sprt.alpha, sprt.beta)


def pair_lines(counts, sprt=None):
    """The report's lines on the pairs: the counts, the Elo figures and, with a test, its LLR."""
    pairs = sum(counts)
    lines = ["%d pair%s, ours scoring 0, 0.5, 1, 1.5, 2: %s" % (
        pairs, "" if pairs == 1 else "s", " ".join(str(n) for n in counts))]
    summary = pair_summary(counts)
    if summary is not None:
        elo, margin, normalized, normalized_margin = summary
        if elo is None:
            text = "Elo from the pairs unbounded (score %s)" % ("0" if moments(counts)[1] <= 0.5 else "1")
        elif margin is None:
            text = "Elo from the pairs %+.1f, error bar unbounded" % elo
        else:
            text = "Elo from the pairs %+.1f +/- %.1f (95 %%)" % (elo, margin)
        if normalized is None:
            text += ", normalized Elo none (the pairs have no spread)"
        else:
            text += ", normalized Elo %+.1f +/- %.1f" % (normalized, normalized_margin)
        lines.append(text)
    if sprt is not None:
        llr = sprt_llr(counts, sprt.elo0, sprt.elo1) if pairs else 0.0
        lines.append("%s: LLR %.2f (%.2f, %.2f)" % (sprt_title(sprt), llr, sprt.lower, sprt.upper))
    return lines
