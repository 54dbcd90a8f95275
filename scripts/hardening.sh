#!/usr/bin/env bash
# Runs the tests under the sanitizers and the fuzz targets for a bounded time. Any failed test, any
# sanitizer report (also one from a peer a test started) and any fuzzer finding fails the script.
# Usage: scripts/hardening.sh [asan] [tsan] [fuzz]      (default: all three, in that order)
#   asan: build-asan, -DTARVO_SANITIZE=ON (ASan + UBSan), the whole ctest suite
#   tsan: build-tsan, -DTARVO_TSAN=ON, the areas whose code runs threads (TSAN_AREAS) and their tests
#   fuzz: build-fuzz with clang, every fuzz target for FUZZ_SECONDS (default 60) each
# The packages come from scripts/setup.sh (scripts/test.sh runs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(asan tsan fuzz)
# Areas with threads of their own: the RPC library and its users, the scan, the tunnel program's process,
# the pages that drive them and the two peers; with what they build on. Left out, to stay inside CI's time:
# the administrator's page, the frame, the application and the tests across processes (single-threaded
# pages over the same libraries).
TSAN_AREAS=${TSAN_AREAS:-"platform;diagnostics;native;i18n;lumo;resources;widgets;tunnel;server;boxlink;forms;boxrpc;discovery;confpages;userconsole;localconfig;boxsim;mgmtserver"}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
failed=()
. "$root/scripts/ccache.sh"

# Empties build/sanitizer-reports before a run; after it, prints what is there and says whether it is empty.
clear_reports() {
    rm -rf "$1/sanitizer-reports"
    mkdir -p "$1/sanitizer-reports"
}
no_reports() {
    local files
    files=$(find "$1/sanitizer-reports" -type f 2>/dev/null)
    [ -z "$files" ] && return 0
    for f in $files; do
        echo "=== sanitizer report $f"
        head -c 20000 "$f"
    done
    return 1
}

configure_and_build() {
    local build=$1
    shift
    cmake -S "$root" -B "$build" -G Ninja -DTARVO_BUILD_BENCH=OFF "$@"
    cmake --build "$build" --parallel "$jobs"
}

run_asan() {
    local build=$root/build-asan
    configure_and_build "$build" -DTARVO_SANITIZE=ON
    clear_reports "$build"
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900 || failed+=("asan: tests")
    no_reports "$build" || failed+=("asan: reports")
}

run_tsan() {
    local build=$root/build-tsan
    configure_and_build "$build" -DTARVO_TSAN=ON -DTARVO_ONLY="$TSAN_AREAS"
    clear_reports "$build"
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900 || failed+=("tsan: tests")
    no_reports "$build" || failed+=("tsan: reports")
}

run_fuzz() {
    local build=$root/build-fuzz
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTARVO_BUILD_FUZZ=ON -DTARVO_BUILD_TESTS=OFF \
        -DTARVO_BUILD_BENCH=OFF -DTARVO_BUILD_PEERS=OFF
    cmake --build "$build" --parallel "$jobs" --target fuzz_all
    local target area corpus seeds log
    for target in "$build"/fuzz/*/fuzz_*; do
        [ -f "$target" ] && [ -x "$target" ] || continue
        area=$(basename "$(dirname "$target")")
        corpus=$build/corpus/$(basename "$target")
        seeds=$root/fuzz/$area/seeds
        log=$build/$(basename "$target").log
        mkdir -p "$corpus"
        [ -d "$seeds" ] || seeds=
        # New inputs go to the corpus in the build folder; the committed seeds are only read.
        if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=halt_on_error=1 \
            "$target" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -rss_limit_mb=2048 -timeout=25 \
            -print_final_stats=1 -artifact_prefix="$build/" "$corpus" $seeds >"$log" 2>&1; then
            echo "fuzz: $(basename "$target"): $(grep -Eo '^Done [0-9]+ runs in [0-9]+ second' "$log")"
        else
            tail -n 60 "$log"
            failed+=("fuzz: $(basename "$target")")
        fi
    done
}

for step in "${steps[@]}"; do
    case $step in
        asan) run_asan ;;
        tsan) run_tsan ;;
        fuzz) run_fuzz ;;
        *)
            echo "unknown step $step" >&2
            exit 2
            ;;
    esac
done

if [ ${#failed[@]} -gt 0 ]; then
    printf 'hardening: FAILED: %s\n' "${failed[@]}"
    exit 1
fi
echo "hardening: passed (${steps[*]})"
