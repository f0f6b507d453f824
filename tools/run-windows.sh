#!/usr/bin/env bash
# Sets up, builds the Windows screen saver and runs `vorlane.scr /s` under Wine.
# On the user's display (DISPLAY set) the saver runs until it is dismissed or this script is
# interrupted. Without a display it runs for a few seconds on a private Xvfb and the script
# prints the path of a screenshot of it.
#   VORLANE_BUILD_DIR   where the builds go (default build/)
#   VORLANE_RUN_SECONDS how long the saver runs without a display (default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
seconds=${VORLANE_RUN_SECONDS:-5}
source "$root/tools/wine-env.sh"
source "$root/tools/virtual-display.sh"
pids=()
prefix=

cleanup() {
    [ -z "$prefix" ] || wine_server_stop "$prefix"
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

"$root/tools/setup.sh"

build=$out/windows
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVORLANE_JPEG_ROOT="$VORLANE_JPEG_ROOT" >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target vorlane
scr=$build/host/win32/vorlane.scr

# A prefix of the saver's own, so that the user's Wine set-up is left alone.
export WINEPREFIX=${VORLANE_WINEPREFIX:-$VORLANE_CACHE/run-prefix}
"$root/tools/wine-prefix.sh" "$WINEPREFIX"

if [ -n "${DISPLAY:-}" ]; then
    echo "running $scr /s on $DISPLAY"
    "$WINE" "$scr" /s &
    pids+=($!)
    wait "${pids[-1]}" || true
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-run.XXXXXX")
start_virtual_display "$work"
pids+=("$VIRTUAL_DISPLAY_PID")

prefix=$WINEPREFIX
wine_server_start </dev/null >/dev/null 2>&1
"$WINE" wineboot >/dev/null 2>&1 </dev/null
echo "running $scr /s on a virtual display ($DISPLAY) for $seconds s"
"$WINE" "$scr" /s >"$work/saver.log" 2>&1 </dev/null &
pids+=($!)
sleep "$seconds"
import -window root "$work/vorlane.png"
echo "screenshot: $work/vorlane.png"
