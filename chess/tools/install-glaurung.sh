#!/usr/bin/env bash
# Installs Debian's glaurung (/usr/games/glaurung), a foreign UCI engine for the referee's
# matches (chess/tools/UciReferee.py --opponent /usr/games/glaurung). Installs nothing when
# it is present. Not part of the build or the tests.
set -euo pipefail

if [ -x /usr/games/glaurung ]; then
  echo "glaurung is installed: /usr/games/glaurung"
  exit 0
fi
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "glaurung is missing and there are no root rights to install it." >&2
    exit 1
  fi
fi
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends glaurung
echo "glaurung is installed: /usr/games/glaurung"
