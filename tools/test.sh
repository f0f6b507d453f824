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
source "$root/tools/test-env.sh"
trap stop_test_environment EXIT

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
    -DVORLANE_JPEG_ROOT="$VORLANE_JPEG_ROOT" -DVORLANE_GTEST_ROOT="$VORLANE_GTEST_ROOT"
cmake --build "$out/windows" -j "$jobs"

start_test_environment "$out"

status=0
for build in native sanitize windows; do
    stage "tests: $build"
    (cd "$out/$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
done
exit $status
