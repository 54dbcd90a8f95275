#!/usr/bin/env bash
# The Windows build, checked on Linux (no Qt for Windows can be had here):
#   1. every file of src/ compiled for Windows with mingw-w64, syntax only, against Qt 5's headers (they take
#      their Windows branches from the compiler's _WIN32);
#   2. the Qt-free layer (src/platform/native, src/lumo), every tests/native/tst_*.cpp and
#      tests/lumo/tst_lumo_native.cpp built into static .exe files, each run under wine64 in a throw-away
#      WINEPREFIX.
# Ends with "N passed, N failed" over the tests' own counts; fails on any compile error or failed test.
# Installs the cross compiler and wine64 on Debian 12 when missing (as root or with sudo).
# Usage: scripts/windows-check.sh [work-dir [stage...]]
#   work-dir: default a temporary folder, removed at the end; stages: default all, in the order at the bottom.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

CXX=x86_64-w64-mingw32-g++-posix
AR=x86_64-w64-mingw32-ar
WINE=/usr/lib/wine/wine64
QT_INC=/usr/include/x86_64-linux-gnu/qt5
UIC=/usr/lib/qt5/bin/uic
JOBS=$(nproc)
# As Qt's own Windows builds: Windows 10 API level, wide-character Windows calls.
DEFINES=(-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE -DASIO_STANDALONE -DASIO_NO_DEPRECATED)
WIN_LIBS=(-lws2_32 -lmswsock -liphlpapi -lcrypt32 -ladvapi32 -luserenv)

if [ -n "${1:-}" ]; then
  work=$(mkdir -p "$1" && cd "$1" && pwd)
else
  work=$(mktemp -d -t windows-check.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

. "$root/scripts/install-packages.sh"
install_tools() {
  install_packages windows-check g++-mingw-w64-x86-64-posix wine64 qtbase5-dev qtbase5-dev-tools libqt5svg5-dev \
    libasio-dev libpcap-dev libsimdjson-dev nlohmann-json3-dev iproute2
}

# The third-party headers the sources use, alone in a folder: adding /usr/include itself would let Linux's
# system headers stand in for missing Windows ones.
third_party_headers() {
  mkdir -p "$work/include"
  local h
  for h in asio asio.hpp pcap pcap.h simdjson.h nlohmann; do
    ln -sfn "/usr/include/$h" "$work/include/$h"
  done
}

# Every form's header, from the Linux uic (its output does not depend on the platform).
generate_ui() {
  mkdir -p "$work/ui"
  local form
  while IFS= read -r form; do
    "$UIC" "$form" -o "$work/ui/ui_$(basename "${form%.ui}").h"
  done < <(find src -name '*.ui')
}

# One compiler run per file, in parallel (xargs -P runs these as exported functions); a failing one prints
# its messages and the file's name.
compile_syntax() {
  local log="$work/syntax/${1//\//_}.log"
  "$CXX" @"$work/syntax.flags" "$1" > "$log" 2>&1 || { cat "$log"; echo "FAILED $1"; return 1; }
}
compile_object() {
  "$CXX" @"$work/native.flags" -c "$1" -o "$2/$(basename "${1%.cpp}").o" || { echo "FAILED $1"; return 1; }
}
link_test() {
  "$CXX" @"$work/native.flags" "$1" -o "$work/bin/$(basename "${1%.cpp}").exe" @"$work/link.flags" ||
    { echo "FAILED $1"; return 1; }
}
export -f compile_syntax compile_object link_test
export CXX work

syntax_pass() {
  local flags=(-std=gnu++17 -fsyntax-only -Wall "${DEFINES[@]}" -isystem "$QT_INC" -isystem "$work/include"
               -I src -I "$work/ui")
  local dir
  for dir in "$QT_INC"/Qt*; do flags+=(-isystem "$dir"); done
  # Each library's folder is on its users' include path (add_tarvo_library).
  while IFS= read -r dir; do flags+=(-I "$dir"); done < <(find src -name '*.h' -printf '%h\n' | sort -u)
  printf '%s\n' "${flags[@]}" > "$work/syntax.flags"
  mkdir -p "$work/syntax"
  find src -name '*.cpp' ! -name '*_posix.cpp' | sort > "$work/syntax.files"
  echo "windows-check: compiling $(wc -l < "$work/syntax.files") files of src/ for Windows (syntax only)"
  if ! xargs -P "$JOBS" -I{} bash -c 'compile_syntax "$1"' _ {} < "$work/syntax.files"; then
    echo "windows-check: src/ does not compile for Windows"
    return 1
  fi
}

# The Qt-free layer as static libraries, by the same rule as their CMakeLists (src/platform/native: every
# .cpp but *_posix.cpp), then one static .exe per test, so that wine needs no DLLs of ours or of mingw's.
build_native() {
  local flags=(-std=gnu++17 -O1 -Wall "${DEFINES[@]}" -isystem "$work/include" -I src -I src/lumo
               -I src/platform/native -I tests)
  printf '%s\n' "${flags[@]}" > "$work/native.flags"
  printf '%s\n' -static -L"$work/obj" -ltarvo_lumo -ltarvo_native "${WIN_LIBS[@]}" > "$work/link.flags"
  rm -rf "${work:?}/obj" "${work:?}/bin"
  mkdir -p "$work/obj/lumo" "$work/obj/native" "$work/bin"
  echo "windows-check: building src/lumo, src/platform/native and their Qt-free tests with mingw-w64"
  if ! { find src/lumo -maxdepth 1 -name '*.cpp' -printf "%p $work/obj/lumo\n"
         find src/platform/native -maxdepth 1 -name '*.cpp' ! -name '*_posix.cpp' -printf "%p $work/obj/native\n"
       } | xargs -P "$JOBS" -L1 bash -c 'compile_object "$1" "$2"' _; then
    echo "windows-check: the Qt-free layer does not build for Windows"
    return 1
  fi
  local lib
  for lib in lumo native; do
    "$AR" rcs "$work/obj/libtarvo_$lib.a" "$work/obj/$lib"/*.o
  done
  if ! { find tests/native -maxdepth 1 -name 'tst_*.cpp'; echo tests/lumo/tst_lumo_native.cpp; } | sort |
       xargs -P "$JOBS" -I{} bash -c 'link_test "$1"' _ {}; then
    echo "windows-check: a Qt-free test does not build for Windows"
    return 1
  fi
}

# Under wine64, in a fresh prefix. As root, in a network namespace of its own: loopback plus one Ethernet
# adapter (a veth pair), so that tests neither meet other programs' ports nor depend on the host's adapters.
run_tests() {
  export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  local runner=(bash -c 'run_all "$@"' _)
  export -f run_all
  export WINE work
  if [ "$(id -u)" -eq 0 ] && unshare -n true 2> /dev/null; then
    runner=(unshare -n bash -c 'ip link set lo up && ip link add tarvo0 type veth peer name tarvo1 && \
      ip addr add 192.168.77.2/24 dev tarvo0 && ip link set tarvo0 up && ip link set tarvo1 up && run_all "$@"' _)
  fi
  "${runner[@]}" "$work"/bin/*.exe
}

run_all() {
  local exe passed=0 failed=0 line p f status
  cd "$work/bin"
  "$WINE" wineboot --init > "$work/wineboot.log" 2>&1 || true
  for exe in "$@"; do
    echo "--- $(basename "$exe")"
    status=0
    timeout 300 "$WINE" "$exe" > "$exe.log" 2>&1 < /dev/null || status=$?
    tr -d '\r' < "$exe.log"
    line=$(tr -d '\r' < "$exe.log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n1 || true)
    if [ -n "$line" ]; then
      read -r p _ f _ <<< "$line"
      passed=$((passed + p))
      failed=$((failed + f))
      # A crash after the summary, or a summary of nothing: still a failure.
      if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then failed=$((failed + 1)); fi
    else
      echo "$(basename "$exe"): ended with status $status before its summary"
      failed=$((failed + 1))
    fi
  done
  "${WINE%/*}/wineserver" -k 2> /dev/null || true
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

stages=("${@:2}")
[ ${#stages[@]} -gt 0 ] || stages=(install_tools third_party_headers generate_ui syntax_pass build_native run_tests)
for stage in "${stages[@]}"; do
  "$stage"
done
