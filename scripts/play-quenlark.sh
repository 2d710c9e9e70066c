#!/usr/bin/env bash
# Builds the Release programs and starts a game of quenlark in this terminal.
set -euo pipefail

cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target quenlark >/dev/null
exec build/quenlark
