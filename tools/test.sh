#!/usr/bin/env bash
# Builds every target and runs every test: the native suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer with the fuzz targets for a few seconds
# each, and the Windows build under Wine. Wine and the X11 tests draw on an Xvfb display of this
# script's own, which it starts and stops; a display the user already has is left alone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
jobs=$(nproc)
werror=${VORLANE_WERROR:-ON}
cache=${VORLANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlane}
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "${WINEPREFIX:-}" ]; then "${WINESERVER:-/usr/lib/wine/wineserver64}" -k 2>/dev/null || true; fi
}
trap cleanup EXIT

configure() {  # configure DIR [cmake args…]
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORLANE_WERROR="$werror" "$@" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
}

stage() { printf '\n== %s ==\n' "$*"; }

mkdir -p "$out"

stage "native build"
configure "$out/native" -DVORLANE_BENCHMARKS=ON
cmake --build "$out/native" -j "$jobs"

# One clang build serves both the sanitizers and libFuzzer: the whole native suite runs
# under AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer, and the fuzz
# targets run beside it for a bounded number of inputs.
stage "sanitizer and fuzz build (clang: address, undefined, libFuzzer)"
configure "$out/sanitize" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVORLANE_SANITIZE=address,undefined -DVORLANE_FUZZERS=ON
cmake --build "$out/sanitize" -j "$jobs"

stage "windows build (mingw-w64)"
configure "$out/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVORLANE_JPEG_ROOT="$cache/libjpeg-turbo-mingw64"
cmake --build "$out/windows" -j "$jobs"

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

# The Windows unit tests share one prefix, with its wineserver kept alive between programs.
export WINEPREFIX="$out/windows/wineprefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"${WINESERVER:-/usr/lib/wine/wineserver64}" -p
# Start Wine's background services now, detached from ctest's pipes: a service started by a
# test program would keep that test's output open and ctest waiting.
"$root/tools/wine-run.sh" wineboot >/dev/null 2>&1 </dev/null

export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for build in native sanitize windows; do
    stage "tests: $build"
    (cd "$out/$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
done
exit $status
