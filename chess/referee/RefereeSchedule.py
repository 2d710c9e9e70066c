"""How a match's games are scheduled: which opening and colours each game gets, how many run at
once (never more than half the machine's cores busy) and running them, one after another or in
worker processes, each finished game handed over as it comes, until the match has its answer.
"""
import itertools
from concurrent.futures import FIRST_COMPLETED, ProcessPoolExecutor, wait

from RefereeGames import play_game


def concurrency_allowed(ours, opponent, wanted, cores):
    """(games at once, cores a game, cores at most): each game counts the cores its engines may use
    at once (with pondering both think together), and all games together use at most half the machine."""
    both_think = ours.ponder or opponent.ponder
    per_game = ours.threads + opponent.threads if both_think else max(ours.threads, opponent.threads)
    cap = max(1, cores // 2)
    return max(1, min(wanted, cap // per_game)), per_game, cap


def match_jobs(games, openings):
    """(game number, opening index, ours white) for each game: an opening a pair, colours swapped,
    the openings in turn (again from the first once all have been played)."""
    return [(number, ((number - 1) // 2) % openings, number % 2 == 1) for number in range(1, games + 1)]


def play_games(config, jobs, concurrency, record_game):
    """Plays the jobs in order, at most `concurrency` at once, and calls record_game with each
    GameRecord as it is finished. Once record_game returns True no job more is started; the games
    still running are played out (their engines end cleanly) and not handed over. Returns the
    number of games played out that way."""
    if concurrency == 1:
        for job in jobs:
            if record_game(play_game(config, *job)):
                break
        return 0
    pending = iter(jobs)
    with ProcessPoolExecutor(max_workers=concurrency) as pool:
        running = {pool.submit(play_game, config, *job) for job in itertools.islice(pending, concurrency)}
        while running:
            finished, running = wait(running, return_when=FIRST_COMPLETED)
            done = sorted(finished, key=lambda f: f.result().number)
            for index, future in enumerate(done):
                if record_game(future.result()):
                    wait(running)
                    return len(running) + len(done) - index - 1
                job = next(pending, None)
                if job is not None:
                    running.add(pool.submit(play_game, config, *job))
    return 0
