#!/usr/bin/env bash
# Installs Debian's UCI engines that the referee's matches measure quenlark-uci against
# (/usr/games/glaurung, toga2, ethereal-chess and stockfish), for instance
# chess/referee/UciReferee.py --opponent /usr/games/ethereal-chess --opponent-option Threads=1.
# Glaurung starts with 7 threads: set Threads 1 on every opponent. Installs nothing that is
# present. Not part of the build or the tests.
set -euo pipefail

bash "$(dirname "$0")/../../scripts/install-deps.sh" glaurung toga2 ethereal-chess stockfish
echo "installed: /usr/games/glaurung /usr/games/toga2 /usr/games/ethereal-chess /usr/games/stockfish"
