#!/usr/bin/env bash
# Builds the Release programs and starts a game of quenlark in this terminal.
set -euo pipefail

# The clone's top folder, from the script's own path: any working folder, also through links.
cd "$(dirname "$(readlink -f "$0")")/.."
bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
jobs=${QUENLARK_JOBS:-$(nproc)}  # QUENLARK_JOBS caps the parallel build on a shared machine
cmake --build build -j"$jobs" --target quenlark >/dev/null
exec build/quenlark
