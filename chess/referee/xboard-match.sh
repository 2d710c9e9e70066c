#!/usr/bin/env bash
# Plays quenlark-uci against another UCI engine inside xboard (through polyglot), on a virtual display,
# as a GUI user's match would: xboard keeps the clocks and charges its own delay on every move.
# Draws are adjudicated at move 60; the opponent (OPPONENT, default Debian's glaurung) gets Threads 1.
#   xboard-match.sh ENGINE GAMES PGN [TC_SECONDS] [INC] [ponder|xponder]
# Installs Debian's xboard, polyglot, xvfb and glaurung first when they are missing (not part of the
# build or the tests). Prints the games won, lost and lost on time by each side.
set -euo pipefail
export PATH="$PATH:/usr/games"
bash "$(dirname "$0")/../../scripts/install-deps.sh" xboard polyglot xvfb xauth glaurung
engine=$(realpath "$1"); games=$2; pgn=$(realpath -m "$3"); base=${4:-5}; inc=${5:-0}; ponder=${6:-xponder}
opponent=${OPPONENT:-/usr/games/glaurung}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
work=$(mktemp -d)
cd "$work"
# A settings file of its own, never saved: nothing from ~/.xboardrc or from an earlier run carries over.
: >"$work/xboard.settings"
HOME=$work DISPLAY=$display /usr/games/xboard -settingsFile "$work/xboard.settings" -saveSettingsOnExit false \
  -xexit -mg "$games" -tc "0:$(printf %02d "$base")" -inc "$inc" \
  -fcp "$engine" -fUCI -fd "$work" -scp "$opponent" -sUCI -sd "$work" \
  -secondOptions "Threads=1" -adjudicateDrawMoves 60 -autoCallFlag true -"$ponder" \
  -sgf "$pgn" -debug -nameOfDebugFile "$work/xboard.debug" -xbuttons -size small \
  >"$work/xboard.out" 2>&1 || true
echo "xboard's log: $work/xboard.debug"
python3 - "$pgn" <<'PY'
import re, sys
# xboard writes a round twice when a flag and a move cross: the last record of each round counts.
by_round = {}
for game in open(sys.argv[1]).read().split("[Event")[1:]:
    round_tag = re.search(r'\[Round "([^"]*)"', game)
    by_round[round_tag.group(1) if round_tag else ("no round", len(by_round))] = game
games = list(by_round.values())
ours = {"won": 0, "drawn": 0, "lost": 0, "lost on time": 0, "won on time": 0}
for game in games:
    we_are_white = re.search(r'\[White "([^"]+)"', game).group(1).startswith("Quenlark")
    result = re.search(r'\[Result "([^"]+)"', game).group(1)
    ending = re.findall(r"\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*$", game.strip())
    on_time = bool(ending) and "on time" in ending[-1]
    if result == "1/2-1/2":
        ours["drawn"] += 1
    elif (result == "1-0") == we_are_white:
        ours["won"] += 1
        ours["won on time"] += on_time
    else:
        ours["lost"] += 1
        ours["lost on time"] += on_time
print("%d games: quenlark %s" % (len(games), ", ".join("%s %d" % item for item in ours.items())))
PY
