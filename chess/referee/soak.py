#!/usr/bin/env python3
"""Self-play soak: drives the real quenlark through its console.

Each game sets a low level, then answers every prompt with a random legal
move taken from the numbered list the program prints (and, when the program
asks whether Bx... or bx... was meant, types the chosen move again with its
exact case), now and then typing a harmless command (F, H, ?, L) first;
with --swaps it types S instead of some moves, so the computer plays them
(--swaps 1 is self-play, which reaches the long games and the quieter endings).
A game passes when the program ends it with one of the end-of-game messages
as its last words, exits with status 0, and never answered "Invalid" (every
typed move came from its own list). Every computer move waits at least
300 ms, so games run many at a time.

    python3 chess/referee/soak.py --games 1000 --jobs 48 build/quenlark
    python3 chess/referee/soak.py --games 200 --jobs 48 --swaps 1 build/quenlark
    python3 chess/referee/soak.py --games 4 build/quenlark        # the CI run

Prints one line per failed game (with the tail of its transcript, all of it
under --keep DIR), counts of the endings, the plies and the peak resident
memory of the program (its VmHWM at the last prompt of each game); the exit
status is 1 when a game failed.
"""
import argparse
import codecs
import os
import random
import re
import select
import statistics
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor, as_completed

PROMPT = "Enter move or command: "
AGAIN = "Enter move again (case sensitive): "
ENDINGS = (
    "  Draw (lack of force)",
    "  Draw (triple repetition)",
    "  Draw (50 move rule)",
    "  Checkmate",
    "  Draw (stalemate)",
    "  Game too long",
)
ENTRY = re.compile(r"(?:^|\s)(\d+)\s{1,3}(\S+)")
ESCAPE = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")
COMMANDS = ("F", "f", "H", "?", "L{level}", "l {level}")


class GameFault(Exception):
    pass


class Console:
    """The program's output, read up to each prompt with a silence limit."""

    def __init__(self, proc, silence):
        self.proc = proc
        self.fd = proc.stdout.fileno()
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.silence = silence
        self.transcript = []

    def until_prompt(self, deadline):
        """Text up to the next prompt and the prompt, or (text, None) at the end of the output."""
        chunks = []
        while True:
            now = time.monotonic()
            if now > deadline:
                raise GameFault("the game took longer than its time limit")
            ready, _, _ = select.select([self.fd], [], [], min(self.silence, deadline - now))
            if not ready:
                raise GameFault("no output for %.0f s" % self.silence)
            data = os.read(self.fd, 65536)
            if not data:
                text = "".join(chunks) + self.decoder.decode(b"", final=True)
                self.transcript.append(text)
                return text, None
            chunks.append(self.decoder.decode(data))
            text = "".join(chunks)
            for prompt in (AGAIN, PROMPT):
                if text.endswith(prompt):
                    self.transcript.append(text)
                    return text, prompt


def legal_moves(text):
    """The SAN entries of the move list printed just above the prompt."""
    lines = ESCAPE.sub("", text).split("\n")
    moves = {}
    for line in reversed(lines[:-1]):
        found = ENTRY.findall(line)
        if not found or not line.startswith("  "):
            break
        for number, san in found:
            moves[int(number)] = san
    listed = [moves[n] for n in sorted(moves)]
    if listed and sorted(moves) != list(range(1, len(listed) + 1)):
        raise GameFault("the move list is not numbered 1..%d" % len(listed))
    return listed


def peak_resident_kib(pid):
    """The program's peak resident memory so far (VmHWM), 0 when it cannot be read.

    Read from /proc rather than from the exit's rusage: a child's ru_maxrss can
    include what the forking parent (this script, with its threads) had resident."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def wait_for_exit(proc, timeout):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise GameFault("the program did not exit after the game")


def play_one(program, seed, level, timeout, silence, command_rate, swap_rate):
    """(passed, why, ending, plies, peak KiB, transcript)."""
    rng = random.Random(seed)
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, cwd=os.path.dirname(program))
    console = Console(proc, silence)
    deadline = time.monotonic() + timeout
    peak = 0

    def send(line):
        proc.stdin.write((line + "\n").encode())
        proc.stdin.flush()

    try:
        text, prompt = console.until_prompt(deadline)
        if prompt != PROMPT:
            raise GameFault("no first prompt")
        peak = peak_resident_kib(proc.pid)
        choices = legal_moves(text)
        send("L%d" % level)
        last_move = None
        while True:
            text, prompt = console.until_prompt(deadline)
            if prompt is None:
                break
            peak = max(peak, peak_resident_kib(proc.pid))
            if prompt == AGAIN:
                if last_move is None:
                    raise GameFault("asked to repeat a move that was never typed")
                send(last_move)
                continue
            listed = legal_moves(text)
            if listed:
                choices = listed
            if not choices:
                raise GameFault("a prompt without a move list")
            if rng.random() < command_rate:
                send(rng.choice(COMMANDS).format(level=level))
                continue
            if rng.random() < swap_rate:
                send("S")  # the computer plays this move; the prompt comes back for the other side
                continue
            last_move = rng.choice(choices)
            send(last_move)
        status = wait_for_exit(proc, 30)
        output = "".join(console.transcript)
        plies = output.count("(Score:")
        ending = next((e.strip() for e in ENDINGS if output.rstrip("\n").endswith(e)), None)
        if status != 0:
            raise GameFault("exit status %d" % status)
        if ending is None or not output.endswith("\n"):
            raise GameFault("the output does not end with an end-of-game message")
        if "Invalid" in output:
            raise GameFault("a listed move or a command was refused")
        if "STOP at line" in output or "ERROR" in output:
            raise GameFault("a fault report in the output")
        return True, "", ending, plies, peak, None
    except (GameFault, BrokenPipeError, OSError) as fault:
        return False, "%s" % fault, None, 0, peak, "".join(console.transcript)
    finally:
        if proc.returncode is None:
            proc.kill()
            proc.wait()
        proc.stdin.close()
        proc.stdout.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the quenlark executable")
    parser.add_argument("--games", type=int, default=8)
    parser.add_argument("--jobs", type=int, default=8, help="games played at the same time")
    parser.add_argument("--level", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1, help="game i plays with seed * 100003 + i")
    parser.add_argument("--timeout", type=float, default=1800.0, help="seconds a game may take")
    parser.add_argument("--silence", type=float, default=120.0, help="seconds without output that count as a hang")
    parser.add_argument("--commands", type=float, default=0.03, help="chance of a command before a move")
    parser.add_argument("--swaps", type=float, default=0.0,
                        help="chance of S instead of a move (1: the computer plays both sides)")
    parser.add_argument("--keep", help="folder for the transcripts of failed games")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)

    seeds = [args.seed * 100003 + i for i in range(args.games)]
    endings = {}
    plies, peaks, failures = [], [], []
    lock = threading.Lock()
    started = time.monotonic()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(play_one, args.program, s, args.level, args.timeout, args.silence,
                               args.commands, args.swaps): s for s in seeds}
        for done, future in enumerate(as_completed(futures), 1):
            seed = futures[future]
            ok, why, ending, count, peak, transcript = future.result()
            with lock:
                if peak:
                    peaks.append(peak)
                if ok:
                    endings[ending] = endings.get(ending, 0) + 1
                    plies.append(count)
                else:
                    failures.append(seed)
                    print("game with seed %d failed: %s" % (seed, why))
                    print(ESCAPE.sub("", transcript or "")[-2000:])
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        with open(os.path.join(args.keep, "game-%d.txt" % seed), "w") as kept:
                            kept.write(transcript or "")
                if done % 100 == 0:
                    print("%d games done, %d failed, %.0f s" % (done, len(failures), time.monotonic() - started),
                          flush=True)

    print("%d passed, %d failed in %.0f s" % (args.games - len(failures), len(failures), time.monotonic() - started))
    for ending, count in sorted(endings.items(), key=lambda item: -item[1]):
        print("  %-22s %d" % (ending, count))
    if plies:
        print("plies per game: min %d, median %d, max %d" % (min(plies), statistics.median(plies), max(plies)))
    if peaks:
        print("peak resident memory: max %.1f MiB, median %.1f MiB" % (max(peaks) / 1024,
                                                                        statistics.median(peaks) / 1024))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
