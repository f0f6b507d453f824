#!/usr/bin/env bash
# Makes the README's pictures of the saver from the built Linux saver: tools/run.sh's seeded
# frames (the same seed and the same clock every time, so a remade picture is the same file), on
# a private Xvfb, into docs/images/:
#   vorlane.png   the frame at PICTURE_SECONDS of the saver's clock, 640 × 480, 256 colours;
#   vorlane.webp  its first ANIMATION_SECONDS, every fifth frame (10 a second), 400 × 300.
# Together they must stay under 400 KB, or the script fails. The carried pictures only
# (-no-images), whatever ~/.xscreensaver says.
#   VORLANE_BUILD_DIR   where the builds go (default build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
images=$root/docs/images
seed=20270104
picture_seconds=3
animation_frames=30   # every fifth of the 50 frames a second: three seconds
step=5
limit=$((400 * 1024))

log=$(mktemp "${TMPDIR:-/tmp}/vorlane-pictures.XXXXXX")
trap 'rm -f "$log"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY VORLANE_RUN_SEED=$seed VORLANE_RUN_SECONDS=$picture_seconds \
    VORLANE_RUN_FRAME_STEP=$step "$root/tools/run.sh" -no-images | tee "$log"
frames=$(sed -n 's/^frames: //p' "$log")
[ -d "$frames" ] && [ -s "$frames/last.ppm" ] || { echo "no frames from tools/run.sh" >&2; exit 1; }
work=$(dirname "$frames")
trap 'rm -f "$log"; rm -rf "$work"' EXIT

mkdir -p "$images" "$work/small"
# No time stamps or other metadata, so that the same frames give the same bytes.
convert "$frames/last.ppm" -resize 640x480 -colors 256 -strip \
    -define png:exclude-chunks=date,time "PNG8:$images/vorlane.png"
# Every frame whole and on its own: the background changes everywhere a little, and an
# animation encoder that sends only what changed leaves the edges of its part-frames showing.
animation=()
for ((i = 0; i < animation_frames; ++i)); do
    frame=$(printf '%s/frame-%05d.ppm' "$frames" $((i * step)))
    [ -s "$frame" ] || { echo "missing $frame" >&2; exit 1; }
    small=$(printf '%s/small/%03d' "$work" "$i")
    convert "$frame" -resize 400x300 -strip -define png:exclude-chunks=date,time "$small.png"
    cwebp -quiet -q 35 -m 6 "$small.png" -o "$small.webp"
    animation+=(-frame "$small.webp" "+$((step * 20))+0+0+0-b")
done
webpmux "${animation[@]}" -loop 0 -o "$images/vorlane.webp" >/dev/null

total=$(($(stat -c %s "$images/vorlane.png") + $(stat -c %s "$images/vorlane.webp")))
echo "$images/vorlane.png, $images/vorlane.webp: $total bytes together"
[ "$total" -lt "$limit" ] || { echo "the pictures are over $limit bytes together" >&2; exit 1; }
