#!/usr/bin/env bash
# Builds everything and runs every test twice: the Release build (then a few
# soak games of the real quenlark, and the aarch64 build's single-threaded
# suites under qemu-aarch64), then the AddressSanitizer +
# UndefinedBehaviorSanitizer build, where any report fails; then searches on
# several threads under ThreadSanitizer; last the fuzz smoke run.
set -euo pipefail

# The clone's top folder, from the script's own path: any working folder, also through links.
cd "$(dirname "$(readlink -f "$0")")/.."
bash scripts/install-deps.sh

jobs=${QUENLARK_JOBS:-$(nproc)}  # QUENLARK_JOBS caps the parallel jobs on a shared machine

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
# A few whole games of the real program answering with random legal moves.
python3 chess/referee/soak.py --games 4 --jobs $((jobs < 4 ? jobs : 4)) build/quenlark
# The programs cross-built for aarch64, their single-threaded suites under qemu-aarch64.
bash scripts/run-aarch64-tests.sh

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DQUENLARK_SANITIZE=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

# ThreadSanitizer (clang 14, build-tsan): the threaded-search suite in process,
# then the real engine searching on four threads; any report fails the run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLARK_TSAN=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 >/dev/null
cmake --build build-tsan -j"$jobs" --target uci_threads_tests quenlark-uci
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
build-tsan/tests/uci_threads_tests
# At a GUI's pace: each go waits for its bestmove, for a quit or the end of
# the input would end the search at once.
uci_session() {
  local engine=$1 log=$2 command line pid to from
  shift 2
  : >"$log"
  coproc UCI { "$engine"; }
  # Copies of the pipes and the id: bash drops its own once the engine ends.
  pid=$UCI_PID
  exec {to}>&"${UCI[1]}" {from}<&"${UCI[0]}"
  for command in "$@"; do
    echo "$command" >&"$to"
    if [[ $command == go* ]]; then
      while IFS= read -r line <&"$from"; do
        echo "$line" >>"$log"
        [[ $line == bestmove* ]] && break
      done
    fi
  done
  echo quit >&"$to"
  exec {to}>&-
  cat <&"$from" >>"$log"
  exec {from}<&-
  wait "$pid"
}
uci_session build-tsan/quenlark-uci build-tsan/engine-session.log \
  "setoption name OwnBook value false" "setoption name Threads value 4" \
  "position startpos moves e2e4 e7e5 g1f3" "go depth 9" \
  "position fen r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1" "go movetime 500" \
  "ucinewgame" "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" "go nodes 300000" \
  "setoption name Threads value 2" "position startpos" "go depth 8" \
  "setoption name Threads value 3" "setoption name Evaluation value network" "ucinewgame" "go depth 9"
grep -c '^bestmove ' build-tsan/engine-session.log | grep -qx 5
echo "ThreadSanitizer: the threaded searches ran without a report."

# Every fuzz target for a fixed seed and number of runs (clang 14, build-fuzz).
bash fuzz/smoke.sh

echo "All Release, sanitizer and thread-sanitizer tests, the soak games and the fuzz smoke run passed."
