#!/usr/bin/env bash
# Installs what the build and the tests need and the machine lacks (Debian packages).
# Installs nothing when everything is present.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libexpat1-dev python3 clang-14 libclang-rt-14-dev libfathom-dev)
# Packages named as arguments are installed instead (chess/referee/install-opponents.sh).
if [ $# -gt 0 ]; then packages=("$@"); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "Missing packages (${missing[*]}) and no root rights to install them." >&2
    exit 1
  fi
fi
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
