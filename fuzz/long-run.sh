#!/usr/bin/env bash
# Long, time-bounded fuzzing: every target (or the ones named) for a fixed time,
# at most QUENLARK_FUZZ_PARALLEL (6) at once, under nice. Each target keeps a
# growing corpus in build-fuzz/fuzz-corpus/<target> (started from fuzz/corpus),
# its crash inputs in build-fuzz/fuzz-artifacts/<target>/ and its log in
# build-fuzz/fuzz-logs/<target>.log. Prints the executions and findings per target.
#
#   bash fuzz/long-run.sh 600                    # ten minutes each, all targets
#   bash fuzz/long-run.sh 3600 fuzz_fen fuzz_uci
#
# By default a target keeps fuzzing after a crash (libFuzzer's fork mode with
# -ignore_crashes), so one open fault does not hide the others;
# QUENLARK_FUZZ_STOP_AT_CRASH=1 stops each target at its first crash instead.
set -euo pipefail

# The clone's top folder, from the script's own path: any working folder, also through links.
cd "$(dirname "$(readlink -f "$0")")/.."
root=$(pwd)
seconds=${1:?usage: fuzz/long-run.sh SECONDS [target...]}
shift
bash scripts/install-deps.sh

jobs=${QUENLARK_JOBS:-$(nproc)}
parallel=${QUENLARK_FUZZ_PARALLEL:-6}
build=${QUENLARK_FUZZ_BUILD:-$root/build-fuzz}
all_targets=(fuzz_fen fuzz_chess_prompt fuzz_book_lines fuzz_xib fuzz_fourfall_prompt fuzz_uci fuzz_pgn)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all_targets[@]}"); fi
declare -A extra=(
  [fuzz_xib]="-max_len=8192 -close_fd_mask=2"
  [fuzz_uci]="-max_len=8192"
)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLARK_TESTS=OFF -DQUENLARK_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
mkdir -p "$build/fuzz-logs"

run_one() {
  local target=$1
  local corpus=$build/fuzz-corpus/$target artifacts=$build/fuzz-artifacts/$target/
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  local mode=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  if [ "${QUENLARK_FUZZ_STOP_AT_CRASH:-0}" = 1 ]; then mode=(); fi
  # shellcheck disable=SC2086
  nice "$build/fuzz/$target" "${mode[@]}" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts" ${extra[$target]:-} "$corpus" "fuzz/corpus/$target" \
    >"$build/fuzz-logs/$target.log" 2>&1 || true
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "fuzzing $target for $seconds s"
  run_one "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  log=$build/fuzz-logs/$target.log
  # Stat lines start with "#N" (fork mode "#N:"); a plain run that ended well says "Done N runs".
  executions=$(grep -aoE '^(#[0-9]+|Done [0-9]+ runs)' "$log" | tail -n 1 | tr -dc '0-9')
  findings=$(find "$build/fuzz-artifacts/$target" -type f | wc -l)
  echo "$target: ${executions:-0} executions, $findings inputs in $build/fuzz-artifacts/$target"
  if [ "$findings" -ne 0 ]; then status=1; fi
done
exit $status
