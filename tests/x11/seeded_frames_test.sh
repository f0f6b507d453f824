#!/usr/bin/env bash
# tools/run.sh's seeded frames (tools/seeded-frames.sh) are the same on every run of the real
# saver, on an Xvfb of the test's own: two runs with one seed give the same bytes frame for
# frame, one with the saver's own llvmpipe threads and one with two, each noting the threads it
# drew with; the frames of a run move, and another seed gives another picture.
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
source "$source_dir/tests/support/expect.sh"
start_virtual_display "$work"
server=$VIRTUAL_DISPLAY_PID

# One second of the saver's clock, every tenth frame: frames 0, 10, … 50.
# The second with llvmpipe's threads given by hand: they must not change a pixel.
(unset LP_NUM_THREADS && seeded_frames "$saver" "$work/first" 20270104 1 10 -no-images)
LP_NUM_THREADS=2 seeded_frames "$saver" "$work/second" 20270104 1 10 -no-images
seeded_frames "$saver" "$work/other" 1 1 10 -no-images

kept=$(cd "$work/first/frames" && ls frame-*.ppm)
expect "six frames kept, 0 to 50" [ "$(echo "$kept" | tr '\n' ' ')" = \
    "frame-00000.ppm frame-00010.ppm frame-00020.ppm frame-00030.ppm frame-00040.ppm frame-00050.ppm " ]
expect "an 800 × 600 frame" [ "$(head -c 15 "$work/first/frames/last.ppm" | sed -n 2p)" = "800 600" ]
for frame in $kept last.ppm; do
    expect "$frame the same on both runs" cmp "$work/first/frames/$frame" "$work/second/frames/$frame"
done
expect "the saver's own thread count noted" grep -qx '[0-9][0-9]*' "$work/first/frames/threads"
expect "the given thread count noted" [ "$(cat "$work/second/frames/threads")" = 2 ]
expect "the last frame is frame 50" cmp "$work/first/frames/last.ppm" "$work/first/frames/frame-00050.ppm"
expect "the frames move" differ "$work/first/frames/frame-00000.ppm" "$work/first/frames/last.ppm"
expect "another seed, another picture" differ "$work/first/frames/last.ppm" "$work/other/frames/last.ppm"
[ "$failures" -eq 0 ]
