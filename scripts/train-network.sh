#!/usr/bin/env bash
# From nothing to a network file: self-play data, training, the quantized
# network, a check that the engine's evaluation agrees with the trainer on
# positions of the data, and a short match of the network against the classic
# evaluation.
#
#   scripts/train-network.sh --work DIR [--positions N] [--visits V] [--opening-plies P]
#       [--workers W] [--seed S] [--epochs E] [--threads T] [--lambda X] [--lr X]
#       [--games G] [--tc BASE+INC] [--concurrency C] [--network FILE] [--skip-datagen]
#       [--evaluation classic|network] [--hidden H] [--king-buckets 1|4|8] [--output-buckets 1|8]
#
# --hidden, --king-buckets and --output-buckets give the trained network's
# shape to quenlark-train (its defaults, the first shape, when left out).
# --evaluation network plays the self-play games with the network built into
# the program: the data of the next generation.
# DIR holds everything: DIR/data (the records; a run started again appends
# where it stopped), DIR/train (checkpoint.bin and network.qnn after every
# epoch), DIR/check.txt and DIR/match.pgn. The network ends up in FILE
# (default DIR/network.qnn).
#
# The script stops at the first step that fails, after the tool's own message.
# QUENLARK_BUILD_DIR=D takes the programs from D as they are, without a build.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)

work=""
positions=50000000
visits=5000
opening_plies=8
workers=6
seed=1
epochs=10
threads=8
lambda=0.25
lr=0.001
games=40
tc="10+0.1"
concurrency=4
network=""
skip_datagen=0
evaluation=classic  # what the self-play searches with: classic, or the built-in network
shape=()            # the trainer's shape options, as given
shape_text=""

while [ $# -gt 0 ]; do
  case "$1" in
    --work) work=$2; shift 2 ;;
    --positions) positions=$2; shift 2 ;;
    --visits) visits=$2; shift 2 ;;
    --opening-plies) opening_plies=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --epochs) epochs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --lambda) lambda=$2; shift 2 ;;
    --lr) lr=$2; shift 2 ;;
    --games) games=$2; shift 2 ;;
    --tc) tc=$2; shift 2 ;;
    --concurrency) concurrency=$2; shift 2 ;;
    --network) network=$2; shift 2 ;;
    --skip-datagen) skip_datagen=1; shift ;;
    --evaluation) evaluation=$2; shift 2 ;;
    --hidden|--king-buckets|--output-buckets)
      shape+=("$1" "$2")
      name=${1#--}
      shape_text+=", ${name//-/ } $2"
      shift 2 ;;
    *) echo "train-network.sh: unknown option $1" >&2; sed -n '2,20p' "$0" >&2; exit 2 ;;
  esac
done
if [ -z "$work" ]; then
  sed -n '2,20p' "$0" >&2
  exit 2
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -n "$network" ] || network="$work/network.qnn"

current="start"
step() {
  current=$1
  printf '\n== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"
}
trap 'echo "train-network.sh: stopped: \"$current\" failed" >&2' ERR
seconds_since() { echo $(( $(date +%s) - $1 )); }

bin=${QUENLARK_BUILD_DIR:-}
if [ -z "$bin" ]; then
  step "build"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"${QUENLARK_JOBS:-4}" --target quenlark-datagen quenlark-train quenlark-uci >/dev/null
  bin="$root/build"
fi

if [ "$skip_datagen" -eq 0 ]; then
  step "self-play ($evaluation): $positions positions, $visits visits a move, $opening_plies random plies, $workers workers"
  start=$(date +%s)
  "$bin/quenlark-datagen" --out "$work/data" --workers "$workers" --visits "$visits" \
    --opening-plies "$opening_plies" --positions "$positions" --seed "$seed" --evaluation "$evaluation"
  echo "self-play took $(seconds_since "$start") s"
fi

step "training: $epochs epochs on $threads threads, lambda $lambda, learning rate $lr$shape_text"
start=$(date +%s)
resume=()
[ -f "$work/train/checkpoint.bin" ] && resume=(--resume "$work/train/checkpoint.bin")
"$bin/quenlark-train" train --data "$work/data" --out "$work/train" --epochs "$epochs" --threads "$threads" \
  --lambda "$lambda" --lr "$lr" "${shape[@]}" "${resume[@]}"
echo "training took $(seconds_since "$start") s"
cp "$work/train/network.qnn" "$network"
echo "network: $network ($(stat -c %s "$network") bytes)"

step "check: the engine's evaluation against the trainer's on 200 positions of the data"
"$bin/quenlark-train" sample --data "$work/data" --count 200 >"$work/check-fens.txt"
"$bin/quenlark-train" eval --network "$network" --checkpoint "$work/train/checkpoint.bin" \
  <"$work/check-fens.txt" >"$work/check.txt"
python3 - "$bin/quenlark-uci" "$network" "$work/check.txt" <<'PY'
import re, subprocess, sys
engine, network, table = sys.argv[1:4]
rows = [line.rstrip("\n").split(" ; ") for line in open(table)]
proc = subprocess.run([engine], input="uci\nquit\n", capture_output=True, text=True, timeout=60)
if "option name EvalFile" not in proc.stdout:
    print("SKIPPED: this quenlark-uci has no EvalFile option; the check needs the engine's network evaluation")
    sys.exit(0)
# One block per position: the eval command's lines up to the readyok after it.
commands = ["uci", "setoption name EvalFile value " + network, "setoption name Evaluation value network", "isready"]
for fen, _, _ in rows:
    commands += ["position fen " + fen, "eval", "isready"]
commands.append("quit")
out = subprocess.run([engine], input="\n".join(commands) + "\n", capture_output=True, text=True, timeout=600).stdout
blocks = out.split("readyok")[1:]
mismatches = 0
for (fen, cp, _), block in zip(rows, blocks):
    if re.search(r"info string .*refused", block, re.I):
        print("engine refused the network:", block.strip()); sys.exit(1)
    # eval ends with "eval side to move N", the network's score from the side to move's view.
    said = [l for l in block.splitlines() if l.startswith("eval side to move ")]
    expected = max(-3000, min(3000, int(cp)))
    if not said or said[-1].split()[-1] != str(expected):
        mismatches += 1
        if mismatches <= 5:
            print("differs:", fen, "trainer", expected, "engine:", said[-1] if said else "(nothing)")
print(f"{len(rows) - mismatches} of {len(rows)} positions agree with the trainer's integer evaluation")
sys.exit(1 if mismatches else 0)
PY

step "match: the network against the classic evaluation, $games games at $tc"
if "$bin/quenlark-uci" <<<$'uci\nquit' | grep -q "option name Evaluation"; then
  python3 chess/referee/UciReferee.py --ours "$bin/quenlark-uci" --opponent "$bin/quenlark-uci" \
    --ours-option "Evaluation=network" --ours-option "EvalFile=$network" --opponent-option "Evaluation=classic" \
    --ours-name "quenlark-network" --opponent-name "quenlark-classic" \
    --games "$games" --tc "$tc" --concurrency "$concurrency" --pgn "$work/match.pgn" || true
else
  echo "SKIPPED: this quenlark-uci has no Evaluation option; the match needs the engine's network evaluation"
fi
