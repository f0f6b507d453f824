#!/usr/bin/env bash
# tools/run.sh's seeded frames (tools/seeded-frames.sh) are the same on every run of the real
# saver, on an Xvfb of the test's own: two runs with one seed give the same bytes frame for
# frame, the frames of a run move, and another seed gives another picture.
#   seeded_frames_test.sh SAVER SOURCE_DIR
set -euo pipefail
saver=$1 source_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-seeded.XXXXXX")
server=""
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source "$source_dir/tools/virtual-display.sh"
source "$source_dir/tools/seeded-frames.sh"
start_virtual_display "$work"
server=$VIRTUAL_DISPLAY_PID

failures=0
expect() {  # expect WHAT COMMAND…: the command must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
differ() { ! cmp -s "$1" "$2"; }

# One second of the saver's clock, every tenth frame: frames 0, 10, … 50.
for run in first second; do
    seeded_frames "$saver" "$work/$run" 20270104 1 10 -no-images
done
seeded_frames "$saver" "$work/other" 1 1 10 -no-images

kept=$(cd "$work/first/frames" && ls frame-*.ppm)
expect "six frames kept, 0 to 50" [ "$(echo "$kept" | tr '\n' ' ')" = \
    "frame-00000.ppm frame-00010.ppm frame-00020.ppm frame-00030.ppm frame-00040.ppm frame-00050.ppm " ]
expect "an 800 × 600 frame" [ "$(head -c 15 "$work/first/frames/last.ppm" | sed -n 2p)" = "800 600" ]
for frame in $kept last.ppm; do
    expect "$frame the same on both runs" cmp "$work/first/frames/$frame" "$work/second/frames/$frame"
done
expect "the last frame is frame 50" cmp "$work/first/frames/last.ppm" "$work/first/frames/frame-00050.ppm"
expect "the frames move" differ "$work/first/frames/frame-00000.ppm" "$work/first/frames/last.ppm"
expect "another seed, another picture" differ "$work/first/frames/last.ppm" "$work/other/frames/last.ppm"
[ "$failures" -eq 0 ]
