#!/usr/bin/env bash
# Installs every package the project needs (Debian 12, as root or with sudo) and builds it.
# Usage: scripts/setup.sh [build-dir] [extra cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true

. "$root/scripts/install-packages.sh"
mapfile -t pkgs < <(grep -v -E '^\s*(#|$)' "$root/scripts/packages.txt")
install_packages setup "${pkgs[@]}"

. "$root/scripts/ccache.sh"
cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "$(nproc)"
