#!/usr/bin/env bash
# Builds everything and runs every test twice: the Release build (then a few
# soak games of the real quenlark), then the AddressSanitizer +
# UndefinedBehaviorSanitizer build, where any report fails; last the fuzz smoke run.
set -euo pipefail

cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=${QUENLARK_JOBS:-$(nproc)}  # QUENLARK_JOBS caps the parallel jobs on a shared machine

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
# A few whole games of the real program answering with random legal moves.
python3 chess/tools/soak.py --games 4 --jobs 4 build/quenlark

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DQUENLARK_SANITIZE=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

# Every fuzz target for a fixed seed and number of runs (clang 14, build-fuzz).
bash fuzz/smoke.sh

echo "All Release and sanitizer tests, the soak games and the fuzz smoke run passed."
