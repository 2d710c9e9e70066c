#!/usr/bin/env bash
# Calibrates quenlark-uci's limited strength against Stockfish's: for every
# UCI_Elo E given, quenlark at E against Stockfish at E (both limited, one
# thread, Hash 32, no books), GAMES games from the balanced book with colours
# swapped. Each point writes OUT/elo-E.log and OUT/elo-E.pgn; a point whose log
# already ends with its result is skipped, so a stopped run goes on where it
# stopped (the point in progress is played again). The machine should be
# otherwise idle: Stockfish's strength follows its thinking time, ours a count
# of visits, so a loaded machine weakens Stockfish alone.
#
#   calibrate-strength.sh ENGINE OUT TC GAMES ELO...
#   calibrate-strength.sh build/quenlark-uci /tmp/cal 10+0.1 200 1350 1600 1900 2200 2500
#
# ELO "full" plays quenlark at full strength against Stockfish at
# FULL_AGAINST (default 2850, the top of Stockfish's scale).
set -euo pipefail

if [ $# -lt 5 ]; then
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
engine=$(realpath "$1"); out=$2; tc=$3; games=$4; shift 4
stockfish=${STOCKFISH:-/usr/games/stockfish}
concurrency=${CONCURRENCY:-7}
referee="$(dirname "$0")/UciReferee.py"
openings="$(dirname "$0")/openings/balanced.epd"
mkdir -p "$out"
common=(--ours-option Threads=1 --ours-option Hash=32 --ours-option OwnBook=false
        --opponent-option Threads=1 --opponent-option Hash=32)
for elo in "$@"; do
  log="$out/elo-$elo.log"
  if [ -f "$log" ] && grep -q "^Elo difference" "$log"; then
    echo "elo $elo: done ($log)"
    continue
  fi
  if [ "$elo" = full ]; then
    against=${FULL_AGAINST:-2850}
    limits=(--opponent-option UCI_LimitStrength=true --opponent-option "UCI_Elo=$against")
  else
    limits=(--ours-option UCI_LimitStrength=true --ours-option "UCI_Elo=$elo"
            --opponent-option UCI_LimitStrength=true --opponent-option "UCI_Elo=$elo")
  fi
  echo "elo $elo: $games games at $tc"
  python3 "$referee" --ours "$engine" --opponent "$stockfish" "${common[@]}" "${limits[@]}" \
    --openings "$openings" --seed "${elo/full/9999}" --games "$games" --tc "$tc" \
    --concurrency "$concurrency" --report-every 50 --pgn "$out/elo-$elo.pgn" > "$log" 2>&1
  tail -3 "$log"
done
