"""How a match's games are scheduled: which opening and colours each game gets, how many run at
once (never more than half the machine's cores busy) and running them, one after another or in
worker processes, each finished game handed over as it comes.
"""
from concurrent.futures import ProcessPoolExecutor, as_completed

from RefereeGames import play_game


def concurrency_allowed(ours, opponent, wanted, cores):
    """(games at once, cores a game, cores at most): each game counts the cores its engines may use
    at once (with pondering both think together), and all games together use at most half the machine."""
    both_think = ours.ponder or opponent.ponder
    per_game = ours.threads + opponent.threads if both_think else max(ours.threads, opponent.threads)
    cap = max(1, cores // 2)
    return max(1, min(wanted, cap // per_game)), per_game, cap



def match_jobs(games, openings):
    """(game number, opening index, ours white) for each game: an opening a pair, colours swapped."""
    return [(number, ((number - 1) // 2) % openings, number % 2 == 1) for number in range(1, games + 1)]


def play_games(config, jobs, concurrency, record_game):
    """Plays every job and calls record_game with each GameRecord as it is finished."""
    if concurrency == 1:
        for job in jobs:
            record_game(play_game(config, *job))
        return
    with ProcessPoolExecutor(max_workers=concurrency) as pool:
        futures = [pool.submit(play_game, config, *job) for job in jobs]
        for future in as_completed(futures):
            record_game(future.result())
