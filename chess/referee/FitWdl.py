#!/usr/bin/env python3
"""Fits the engine's win/draw/loss model to its own self-play games.

Reads the training records of quenlark-datagen (32 bytes each: the search score in
centipawns and the game's result, both from the side to move's view, and the
full-move number) and fits

    x = clamp(move, 8, 120) / 64
    a = a0 + a1 x + a2 x^2 + a3 x^3          (the score at which a win is as likely as not)
    b = b0 + b1 x + b2 x^2 + b3 x^3          (how quickly the odds turn with the score)
    win  = 1 / (1 + exp((a - score) / b))
    loss = 1 / (1 + exp((a + score) / b))
    draw = 1 - win - loss

by maximum likelihood over the positions, binned by move and score. A quarter of the
games (by a hash of their number) is held out; the error printed is measured on
the held-out games. Prints the eight coefficients as C++ initialisers.

    python3 chess/referee/FitWdl.py /work/data/gen0/*.qdat [--limit N]
"""
import argparse
import math
import struct
import sys

RECORD = struct.Struct("<8s16shHBBH")  # occupied, men, score, fullMove, result, side, game
MOVE_LO, MOVE_HI, MOVE_SCALE = 8, 120, 64.0
SCORE_BIN, SCORE_LIMIT, MOVE_BIN = 20, 1000, 2


def ReadBins(paths, limit):
    """Counts of (loss, draw, win) per (move, score bin), for fitted and held-out games."""
    fitted, held = {}, {}
    taken = 0
    for path in paths:
        with open(path, "rb") as data:
            blob = data.read()
        whole = len(blob) // RECORD.size  # a trailing partial record is dropped
        for _, _, score, move, result, _, game in RECORD.iter_unpack(blob[: whole * RECORD.size]):
            if result > 2 or abs(score) > SCORE_LIMIT:
                continue
            move = min(max(move, MOVE_LO), MOVE_HI) // MOVE_BIN * MOVE_BIN
            key = (move, int(round(score / SCORE_BIN)) * SCORE_BIN)
            # a quarter of the games, picked by a hash of their number, is held out
            bins = held if ((game * 2654435761) >> 16) & 3 == 0 else fitted
            counts = bins.setdefault(key, [0, 0, 0])
            counts[result] += 1
            taken += 1
            if limit and taken >= limit:
                return fitted, held, taken
    return fitted, held, taken


def Sigmoid(z):
    if z < -60:
        return math.exp(z)
    return 1.0 / (1.0 + math.exp(-z))


def Model(params, move, score):
    x = min(max(move, MOVE_LO), MOVE_HI) / MOVE_SCALE
    a = params[0] + x * (params[1] + x * (params[2] + x * params[3]))
    b = params[4] + x * (params[5] + x * (params[6] + x * params[7]))
    return a, b, x


def Probabilities(params, move, score):
    a, b, _ = Model(params, move, score)
    win = Sigmoid((score - a) / b)
    loss = Sigmoid((-score - a) / b)
    return win, max(1.0 - win - loss, 1e-9), loss


def LogLikelihoodAndGradient(params, bins):
    total, grad, count = 0.0, [0.0] * 8, 0
    for (move, score), (nl, nd, nw) in bins.items():
        a, b, x = Model(params, move, score)
        if b <= 1.0 or a <= 0.0:
            return -math.inf, grad, 1
        u, v = (score - a) / b, (-score - a) / b
        w, l = Sigmoid(u), Sigmoid(v)
        d = max(1.0 - w - l, 1e-12)
        total += nw * math.log(max(w, 1e-300)) + nl * math.log(max(l, 1e-300)) + nd * math.log(d)
        count += nl + nd + nw
        dw_da, dl_da = -w * (1 - w) / b, -l * (1 - l) / b
        dw_db, dl_db = -w * (1 - w) * u / b, -l * (1 - l) * v / b
        g_a = nw / max(w, 1e-300) * dw_da + nl / max(l, 1e-300) * dl_da - nd / d * (dw_da + dl_da)
        g_b = nw / max(w, 1e-300) * dw_db + nl / max(l, 1e-300) * dl_db - nd / d * (dw_db + dl_db)
        power = 1.0
        for k in range(4):
            grad[k] += g_a * power
            grad[4 + k] += g_b * power
            power *= x
    return total / count, [g / count for g in grad], count


def Fit(bins, steps):
    params = [150.0, 0.0, 0.0, 0.0, 80.0, 0.0, 0.0, 0.0]
    m, v = [0.0] * 8, [0.0] * 8
    rate, beta1, beta2 = 0.5, 0.9, 0.999
    best = (-math.inf, params[:])
    for step in range(1, steps + 1):
        ll, grad, _ = LogLikelihoodAndGradient(params, bins)
        if ll > best[0]:
            best = (ll, params[:])
        if ll == -math.inf:  # stepped outside the model's domain: back to the best, smaller steps
            params, rate = best[1][:], rate * 0.5
            continue
        for k in range(8):
            m[k] = beta1 * m[k] + (1 - beta1) * grad[k]
            v[k] = beta2 * v[k] + (1 - beta2) * grad[k] * grad[k]
            params[k] += rate * (m[k] / (1 - beta1**step)) / (math.sqrt(v[k] / (1 - beta2**step)) + 1e-12)
        if step % 500 == 0:
            print(f"step {step}: log-likelihood per position {ll:.6f}", file=sys.stderr)
    return best[1]


def Errors(params, bins):
    """Held-out error over groups of 10 moves by 50 cp: weighted mean absolute error of the
    predicted win, draw and loss shares and of the expected score, in percentage points."""
    groups = {}
    for (move, score), counts in bins.items():
        key = (move // 10, int(math.floor(score / 50)))
        group = groups.setdefault(key, [0, 0, 0, 0.0, 0.0, 0.0])
        n = sum(counts)
        w, d, l = Probabilities(params, move, score)
        for k in range(3):
            group[k] += counts[k]
        group[3] += n * l
        group[4] += n * d
        group[5] += n * w
    err = [0.0, 0.0, 0.0, 0.0]
    total = 0
    for nl, nd, nw, pl, pd, pw in groups.values():
        n = nl + nd + nw
        total += n
        err[0] += abs(pw - nw)
        err[1] += abs(pd - nd)
        err[2] += abs(pl - nl)
        err[3] += abs((pw + 0.5 * pd) - (nw + 0.5 * nd))
    return [100.0 * e / total for e in err], total


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="+")
    parser.add_argument("--limit", type=int, default=0, help="read at most this many positions")
    parser.add_argument("--steps", type=int, default=1200)
    args = parser.parse_args()
    fitted, held, taken = ReadBins(args.files, args.limit)
    print(f"positions {taken} (fitted bins {len(fitted)}, held-out bins {len(held)})", file=sys.stderr)
    params = Fit(fitted, args.steps)
    ll_fit = LogLikelihoodAndGradient(params, fitted)[0]
    ll_held, _, n_held = LogLikelihoodAndGradient(params, held)
    (e_win, e_draw, e_loss, e_score), _ = Errors(params, held)
    print(f"log-likelihood per position: fitted {ll_fit:.5f}, held out {ll_held:.5f} ({n_held} positions)")
    print(f"held-out mean absolute error (points of 100): win {e_win:.2f}, draw {e_draw:.2f}, "
          f"loss {e_loss:.2f}, expected score {e_score:.2f}")
    print("a = {" + ", ".join(f"{p:.4f}" for p in params[:4]) + "}")
    print("b = {" + ", ".join(f"{p:.4f}" for p in params[4:]) + "}")
    for move in (10, 20, 40, 60, 80):
        row = [f"{int(round(1000 * p))}" for p in Probabilities(params, move, 100)]
        print(f"move {move}, +100 cp: win {row[0]} draw {row[1]} loss {row[2]} per mille")


if __name__ == "__main__":
    main()
