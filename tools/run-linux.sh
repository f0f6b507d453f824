#!/usr/bin/env bash
# Sets up, builds the native X11 saver and runs it in a window of its own.
# On the user's display (DISPLAY set) it runs until the window is closed, Escape or q is
# pressed, or this script is interrupted; extra arguments go to the saver (vorlane -help).
# Without a display it runs for a few seconds on a private Xvfb and the script prints the
# path of a screenshot of it.
#   VORLANE_BUILD_DIR   where the builds go (default build/)
#   VORLANE_RUN_SECONDS how long the saver runs without a display (default 5)
#   VORLANE_RUN_SEED    without a display: seed the saver with this number and move its clock
#                       by exactly one -delay a frame (tools/seeded_frames.c), so that the run's
#                       frames are the same every time; the screenshot is then the frame at
#                       VORLANE_RUN_SECONDS of the saver's clock, read back at its swap
#   VORLANE_RUN_FRAME_STEP  with a seed, also keep every Nth frame (PPM) beside it (default 0)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
seconds=${VORLANE_RUN_SECONDS:-5}
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

"$root/tools/setup.sh"

build=$out/native
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target vorlane
saver=$build/host/x11/vorlane

if [ -n "${DISPLAY:-}" ]; then
    echo "running $saver -window${*:+ $*} on $DISPLAY"
    "$saver" -window "$@" &
    pids+=($!)
    wait "${pids[-1]}" || true
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-run.XXXXXX")
source "$root/tools/virtual-display.sh"
start_virtual_display "$work"
pids+=("$VIRTUAL_DISPLAY_PID")

if [ -n "${VORLANE_RUN_SEED:-}" ]; then
    source "$root/tools/seeded-frames.sh"
    echo "running $saver -window${*:+ $*} on a virtual display ($DISPLAY), seed $VORLANE_RUN_SEED," \
        "for $seconds s of its clock"
    seeded_frames "$saver" "$work" "$VORLANE_RUN_SEED" "$seconds" "${VORLANE_RUN_FRAME_STEP:-0}" "$@"
    convert "$work/frames/last.ppm" "$work/vorlane.png"
    echo "screenshot: $work/vorlane.png"
    echo "frames: $work/frames"
    exit 0
fi

echo "running $saver -window${*:+ $*} on a virtual display ($DISPLAY) for $seconds s"
"$saver" -window "$@" >"$work/saver.log" 2>&1 </dev/null &
pids+=($!)
sleep "$seconds"
import -window root -crop 800x600+0+0 +repage "$work/vorlane.png"
echo "screenshot: $work/vorlane.png"
