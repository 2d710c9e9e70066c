#!/usr/bin/env bash
# Installs Debian's glaurung (/usr/games/glaurung), a foreign UCI engine for the referee's
# matches (chess/referee/UciReferee.py --opponent /usr/games/glaurung). Installs nothing when
# it is present. Not part of the build or the tests.
set -euo pipefail

bash "$(dirname "$0")/../../scripts/install-deps.sh" glaurung
echo "glaurung is installed: /usr/games/glaurung"
