#!/usr/bin/env bash
# Cross-builds the programs for aarch64 (build-aarch64) and runs the
# single-threaded suites and the programs under qemu-aarch64; the benches
# and a network evaluation must give the x86-64 build's numbers (build/,
# made before this runs). Threads hang under qemu-user, so no suite that
# starts one runs here. Skipped, with a line saying why, where the machine
# cannot have the cross compiler, qemu-user or the arm64 libraries.
set -euo pipefail

cd "$(dirname "$0")/.."
jobs=${QUENLARK_JOBS:-$(nproc)}

skip() {
  echo "aarch64 tests skipped: $1"
  exit 0
}
if ! bash scripts/install-aarch64-deps.sh; then
  skip "the cross compiler, qemu-user and the arm64 libraries cannot be installed here"
fi
command -v qemu-aarch64 >/dev/null || skip "qemu-aarch64 is missing"
command -v aarch64-linux-gnu-g++ >/dev/null || skip "aarch64-linux-gnu-g++ is missing"
for program in quenlark-uci quenlark-bench; do
  [ -x "build/$program" ] || skip "build/$program (the x86-64 reference) is missing"
done

started=$SECONDS
export QEMU_LD_PREFIX=/usr/aarch64-linux-gnu
suites=(board_tests movegen_tests chess_eval_tests chess_network_tests notation_tests book_tests
  fourfall_engine_tests fourfall_game_tests fourfall_bench_tests framewright_tests
  chess_bench_tests chess_network_bench_tests engine_search_tests engine_bench_tests train_tests)
cmake -S . -B build-aarch64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  --no-warn-unused-cli >/dev/null
cmake --build build-aarch64 -j"$jobs" --target "${suites[@]}" quenlark-uci quenlark-bench quenlark-train

# Left out under the emulator: death tests and the tests that start a program
# of the build (both need the machine to run aarch64 programs by themselves),
# and the training runs, which start threads.
# Left out under qemu: death tests and tests that start other programs of the build, and the
# trainer's runs on several threads (threads hang in qemu-user).
left_out='*DeathTest*:Demonstration.TheBuiltProgram*:Datagen.*:TrainerRun.*:TrainerCheckpoint.*'
left_out+=':DatagenResume.*:TrainerProgram.*:TrainNetworkScript.*'
logs=build-aarch64/qemu-logs
rm -rf "$logs"
mkdir -p "$logs"

# Every check is a line "NAME COMMAND..." run from build-aarch64 with its
# output in $logs/NAME; the longest first, so that they share the cores well.
checks=("bench-network qemu-aarch64 ./quenlark-uci bench network"
  "chess_network_bench_tests qemu-aarch64 tests/chess_network_bench_tests"
  "bench-classic qemu-aarch64 ./quenlark-uci bench classic"
  "bench-console qemu-aarch64 ./quenlark-bench")
for suite in "${suites[@]}"; do
  [ "$suite" = chess_network_bench_tests ] || checks+=("$suite qemu-aarch64 tests/$suite --gtest_filter=-$left_out")
done
run_check() {
  local name=$1
  shift
  # A check that hangs (a thread under qemu-user) fails instead of holding up the run.
  if (cd build-aarch64 && timeout 900 "$@") >"build-aarch64/qemu-logs/$name" 2>&1; then
    echo "passed $name"
  else
    echo "FAILED $name (build-aarch64/qemu-logs/$name)"
  fi
}
export -f run_check
# xargs hands each line's words over as they are: no shell expands the filter's stars.
printf '%s\n' "${checks[@]}" | xargs -P "$jobs" -L 1 bash -c 'run_check "$@"' run_check >"$logs/summary"

# Node counts (times aside) and a network evaluation as on x86-64.
compare() {
  if cmp -s "$2" "$3"; then echo "passed $1"; else echo "FAILED $1 (differs from x86-64: $2, $3)"; fi
}
# quenlark-bench ends "nodes N time S nps R", quenlark-uci bench "time S" then "N nodes R nps".
without_times() { sed -E -e 's/ time [0-9.]+ nps [0-9]+$//' -e '/^time [0-9.]+$/d' -e 's/ nodes [0-9]+ nps$/ nodes/' "$1"; }
bench_as_x86() {
  local name=$1
  shift
  "$@" >"$logs/x86-$name" 2>&1
  without_times "$logs/x86-$name" >"$logs/x86-$name.nodes"
  without_times "$logs/$name" >"$logs/$name.nodes"
  compare "$name-as-x86-64" "$logs/$name.nodes" "$logs/x86-$name.nodes" >>"$logs/summary"
}
bench_as_x86 bench-network build/quenlark-uci bench network
bench_as_x86 bench-classic build/quenlark-uci bench classic
bench_as_x86 bench-console build/quenlark-bench
session='setoption name Evaluation value network
position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
eval
position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6
eval
quit'
echo "$session" | build/quenlark-uci >"$logs/x86-eval" 2>&1
echo "$session" | qemu-aarch64 build-aarch64/quenlark-uci >"$logs/eval" 2>&1
grep -qx 'network <empty>' "$logs/x86-eval" || echo "FAILED eval (no network score from x86-64)" >>"$logs/summary"
compare eval-as-x86-64 "$logs/eval" "$logs/x86-eval" >>"$logs/summary"

# Training on one thread (the portable path), on records of the x86-64 build's
# self-play; the network it writes is the one the engine then evaluates with.
if [ -x build/quenlark-datagen ]; then
  work=build-aarch64/qemu-training
  rm -rf "$work"
  mkdir -p "$work"
  build/quenlark-datagen --out "$work/data" --workers 1 --visits 300 --positions 2000 --seed 3 --hash 4 >/dev/null 2>&1
  if qemu-aarch64 build-aarch64/quenlark-train train --data "$work/data" --out "$work/run" --threads 1 --epochs 2 \
    --batch 256 --k 200 >"$logs/training" 2>&1 &&
    printf 'setoption name EvalFile value %s\nsetoption name Evaluation value network\neval\nquit\n' "$work/run/network.qnn" |
    qemu-aarch64 build-aarch64/quenlark-uci >>"$logs/training" 2>&1 &&
    grep -qx "network $work/run/network.qnn" "$logs/training"; then
    echo "passed training" >>"$logs/summary"
  else
    echo "FAILED training ($logs/training)" >>"$logs/summary"
  fi
  rm -rf "$work"
fi

sort "$logs/summary"
passed=$(grep -c '^passed ' "$logs/summary" || true)
failed=$(grep -c '^FAILED ' "$logs/summary" || true)
echo "aarch64 under qemu, $((SECONDS - started)) s with the build: $passed checks passed, $failed failed."
[ "$failed" -eq 0 ]
