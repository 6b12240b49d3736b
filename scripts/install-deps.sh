#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running ALTAI
# need. Run as root, or as a user who may use sudo. When every package is
# already installed it only checks and returns: no package-list download.
set -euo pipefail

# One package a line; add new ones anywhere in the list.
packages=(
  build-essential
  cmake
  ninja-build
  git
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang
  libclang-rt-14-dev
  qt6-base-dev
  qt6-multimedia-dev
  qt6-translations-l10n
  fonts-liberation2
  xvfb
)

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
  if [ "$status" != "installed" ]; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing and installing them needs root or sudo:" \
       "${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
