#!/usr/bin/env bash
# Builds everything and runs every test twice: the Release build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build, where any report fails.
set -euo pipefail

cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=${QUENLARK_JOBS:-$(nproc)}  # QUENLARK_JOBS caps the parallel jobs on a shared machine

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DQUENLARK_SANITIZE=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "All Release and sanitizer tests passed."
