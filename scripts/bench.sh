#!/usr/bin/env bash
# Builds the benchmarks and runs them all, then prints every figure beside its goal, each as a ratio to a
# baseline or budget measured in the same run.
# Usage: scripts/bench.sh [build-dir]        (default build/, configured when it is not yet)
#   TARVO_BENCH_IDLE_SECONDS=10 shortens the idle measurement for a quick run (the figure to report is 60 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
idle=${TARVO_BENCH_IDLE_SECONDS:-60}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --parallel 2 --target bench_usrpage_refresh bench_server_replies bench_lumo_rpc \
  bench_startup bench_usrpage_idle bench_login bench_tunnel_connect

log=$(mktemp)
trap 'rm -f "$log"' EXIT
run() {
  echo
  echo "== $*"
  "$@" 2>&1 | tee -a "$log"
}
export QT_QPA_PLATFORM=offscreen
run "$build/bench/userconsole/bench_usrpage_refresh" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
run "$build/bench/server/bench_server_replies"
run "$build/bench/server/bench_login" 100
run taskset -c 0 "$build/bench/lumo/bench_lumo_rpc"
run "$build/bench/lumo/bench_lumo_rpc"
run "$build/bench/shell/bench_startup"
run "$build/bench/userconsole/bench_usrpage_idle" "$idle"
run "$build/bench/userconsole/bench_tunnel_connect"

echo
echo "== every figure against its goal"
grep '^RESULT ' "$log" | sed 's/^RESULT /  /'
if grep -q '^RESULT .*NOT MET' "$log"; then
  echo "  some goals are not met"
fi
