#!/usr/bin/env bash
# Fuzz smoke run: builds the libFuzzer targets with clang 14 in build-fuzz,
# replays every regression input, then fuzzes each target deterministically
# (fixed seed, fixed number of runs, the committed corpus as the start); the
# whole run takes 2 to 5 minutes by the machine. Exits non-zero on any crash, leak, hang or failed check.
#
#   bash fuzz/smoke.sh                 # all targets
#   bash fuzz/smoke.sh fuzz_fen        # some of them
#   QUENLARK_FUZZ_SCALE=4 bash fuzz/smoke.sh   # four times the runs
#
# New inputs found here go to a scratch folder, never into fuzz/corpus.
# Long, time-bounded runs: fuzz/long-run.sh (see fuzz/README.md).
set -euo pipefail

# The clone's top folder, from the script's own path: any working folder, also through links.
cd "$(dirname "$(readlink -f "$0")")/.."
root=$(pwd)
bash scripts/install-deps.sh

jobs=${QUENLARK_JOBS:-$(nproc)}
scale=${QUENLARK_FUZZ_SCALE:-1}
build=${QUENLARK_FUZZ_BUILD:-$root/build-fuzz}

# Runs per target: a few seconds to a few minutes each, by the machine (fuzz_uci and fuzz_xib the longest).
declare -A runs=(
  [fuzz_fen]=30000
  [fuzz_chess_prompt]=20000
  [fuzz_book_lines]=9000
  [fuzz_xib]=60000
  [fuzz_fourfall_prompt]=5000
  [fuzz_uci]=15000
  [fuzz_pgn]=100000
)
# Options beyond the common ones, by target.
declare -A extra=(
  [fuzz_xib]="-max_len=8192 -close_fd_mask=2"
  [fuzz_uci]="-max_len=8192"
)
all_targets=(fuzz_fen fuzz_chess_prompt fuzz_book_lines fuzz_xib fuzz_fourfall_prompt fuzz_uci fuzz_pgn)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all_targets[@]}"); fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLARK_TESTS=OFF -DQUENLARK_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quenlark-fuzz-smoke.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  if [ ! -x "$binary" ]; then
    echo "fuzz smoke: $target is not in the build" >&2
    failed+=("$target")
    continue
  fi
  log=$scratch/$target.log
  # shellcheck disable=SC2086
  common=(-timeout=60 -rss_limit_mb=2048 -artifact_prefix="$scratch/$target-" ${extra[$target]:-})

  regressions=(fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "fuzz smoke: $target, ${#regressions[@]} regression inputs"
    if ! "$binary" "${common[@]}" "${regressions[@]}" >"$log" 2>&1; then
      tail -n 40 "$log"
      echo "fuzz smoke: $target FAILED on a regression input (log above)" >&2
      failed+=("$target")
      continue
    fi
  fi

  count=$(( ${runs[$target]} * scale ))
  mkdir -p "$scratch/$target"
  echo "fuzz smoke: $target, $count runs"
  start=$SECONDS
  if ! "$binary" "${common[@]}" -seed=1 -runs="$count" "$scratch/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    for artifact in "$scratch/$target"-*; do
      [ -e "$artifact" ] || continue
      mkdir -p "$build/fuzz-artifacts"
      cp "$artifact" "$build/fuzz-artifacts/"
      echo "fuzz smoke: input kept as $build/fuzz-artifacts/$(basename "$artifact")" >&2
    done
    echo "fuzz smoke: $target FAILED (log above)" >&2
    failed+=("$target")
    continue
  fi
  echo "fuzz smoke: $target clean: $(grep -a '^Done' "$log" | tail -n 1), $((SECONDS - start)) s"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz smoke failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz smoke: all ${#targets[@]} targets clean"
