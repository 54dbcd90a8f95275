#!/usr/bin/env bash
# Sets everything up, starts the bundled peers that exist, then the client. Stopping the client stops them.
# Usage: scripts/run.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/setup.sh" "$build"

pids=()
cleanup() {
  for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

client=("$build/src/app/TarvoClient")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; running the client on a virtual X server (xvfb-run)" >&2
  client=(xvfb-run -a -s "-screen 0 1280x800x24" "${client[@]}")
fi
"${client[@]}"
