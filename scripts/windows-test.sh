#!/usr/bin/env bash
# Runs the Windows build's Qt Test programs (those marked WINDOWS in their CMakeLists) under wine64, through
# ctest, in a throw-away WINEPREFIX, offscreen. As root, in a network namespace of its own with loopback and
# one Ethernet adapter (a veth pair), so the tests neither meet other programs' ports nor depend on the
# host's adapters. Ends with "N passed, N failed" over the test functions (a program that fails without
# a failed function, e.g. a crash, counts as one failure).
# The tests that need the management server or the box simulator run the Linux build's (TARVO_LINUX_BUILD when
# windows-build.sh ran, default build/; made here when missing) through peerhost, started here: a Windows program
# under wine can start a Linux one but not wait on it, kill it or read its output.
# Usage: scripts/windows-test.sh [out-dir [ctest-args...]]     (out-dir of scripts/windows-build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-$root/build-windows}" && pwd)
shift || true
build="$out/build"
qt=$(sed -n 's/^QT_WIN_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ -d "$qt/bin" ] || { echo "windows-test: no Qt prefix in $build/CMakeCache.txt; run scripts/windows-build.sh" >&2; exit 1; }
linux_build=$(sed -n 's/^TARVO_LINUX_BUILD:PATH=//p' "$build/CMakeCache.txt")
linux_build=${linux_build:-$root/build}
[ -f "$linux_build/CMakeCache.txt" ] || "$root/scripts/setup.sh" "$linux_build"
nice cmake --build "$linux_build" --target tarvo-mgmt-server tarvo-boxsim peerhost > "$out/linux-peers.log" 2>&1 ||
  { cat "$out/linux-peers.log" >&2; exit 1; }

winpath() { echo "Z:${1//\//\\}"; }
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The Qt DLLs (and through them the plugins) from the prefix; fonts for the offscreen plugin (CJK included).
export WINEPATH
WINEPATH=$(winpath "$qt/bin")
export WINEQT_QPA_FONTDIR
WINEQT_QPA_FONTDIR=$(winpath /usr/share/fonts/opentype/noto)
unset DISPLAY
rm -rf "$WINEPREFIX"
log="$out/windows-test.log"

run_ctest() {
  /usr/lib/wine/wine64 wineboot --init > "$out/wineboot.log" 2>&1 || true
  # peerhost, in the same network namespace as the tests; the peers it runs run as this user.
  local status=0 host_pid port="" i
  "$linux_build/tests/peerhost" > "$out/peerhost.out" 2>&1 &
  host_pid=$!
  for i in $(seq 300); do
    port=$(sed -n 's/^peerhost listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out/peerhost.out")
    [ -n "$port" ] || ! kill -0 "$host_pid" 2> /dev/null && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "windows-test: peerhost did not start" >&2; cat "$out/peerhost.out" >&2; return 1; }
  export TARVO_PEER_HOST="127.0.0.1:$port" TARVO_PEERS_ROOT
  TARVO_PEERS_ROOT=$([ "$(id -u)" -eq 0 ] && echo 1 || echo 0)
  ctest --test-dir "$build" -V -j"${TARVO_JOBS:-2}" "$@" > "$log" 2>&1 || status=$?
  /usr/lib/wine/wineserver -k 2> /dev/null || true
  kill "$host_pid" 2> /dev/null || true
  wait "$host_pid" 2> /dev/null || true
  return "$status"
}
export -f run_ctest
export out build log linux_build

runner=(bash -c 'run_ctest "$@"' _)
if [ "$(id -u)" -eq 0 ] && unshare -n true 2> /dev/null; then
  runner=(unshare -n bash -c 'ip link set lo up && ip link add tarvo0 type veth peer name tarvo1 &&
    ip addr add 192.168.77.2/24 dev tarvo0 && ip link set tarvo0 up && ip link set tarvo1 up && run_ctest "$@"' _)
fi
status=0
"${runner[@]}" "$@" || status=$?

# ctest -V prefixes each line of a test's output with the test's number. Per test: the Qt Test totals (or the
# native tests' own summary line), then whether ctest saw it fail.
tr -d '\r' < "$log" | awk '
  match($0, /^[0-9]+: Totals: [0-9]+ passed, [0-9]+ failed/) ||
  match($0, /^[0-9]+: [0-9]+ passed, [0-9]+ failed$/) {
    split($0, f, /[: ,]+/); n = f[1]
    if (f[2] == "Totals") { p[n] += f[3]; x[n] += f[5] } else { p[n] += f[2]; x[n] += f[4] }
    seen[n] = 1
  }
  /tests FAILED:/ { inlist = 1; next }
  inlist && match($0, /^[ \t]+[0-9]+ - /) { split($0, f, " "); bad[f[1]] = 1; print "FAILED:", $0 }
  END {
    for (n in p) { passed += p[n]; failed += x[n] }
    for (n in bad) if (!(n in x) || x[n] == 0) failed++
    printf "%d passed, %d failed\n", passed, failed
  }' | tee "$out/windows-test.summary"
if [ "$status" -ne 0 ]; then
  echo "windows-test: ctest failed, output in $log"
  grep -E '^[0-9]+: (FAIL!|QFATAL|QWARN)|Failed|Timeout|Exception' "$log" | head -n 60 || true
fi
exit "$status"
