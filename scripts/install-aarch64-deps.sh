#!/usr/bin/env bash
# Installs what the aarch64 cross build and its emulated tests need: Debian's
# cross compiler, qemu-user and the arm64 libraries through multiarch.
# Installs nothing when everything is present; exits non-zero when it cannot.
set -euo pipefail

packages=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libexpat1-dev:arm64 libfathom-dev:arm64)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages for the aarch64 build: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "No root rights to install ${missing[*]}." >&2
    exit 1
  fi
fi
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${as_root[@]}" dpkg --add-architecture arm64
fi
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
