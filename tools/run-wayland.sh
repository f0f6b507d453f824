#!/usr/bin/env bash
# Sets up, builds the Wayland saver and shows it. On the user's Wayland desktop (WAYLAND_DISPLAY
# set) it runs in an ordinary window until that is closed, Escape or q is pressed, or this
# script is interrupted; extra arguments go to the saver (vorlane-wayland -help). Without one
# it covers the two outputs of a headless sway of its own and the script prints the paths of a
# screenshot of each.
#   VORLANE_BUILD_DIR   where the builds go (default build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}

"$root/tools/setup.sh"

build=$out/native
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANE_TESTS=ON \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target vorlane-wayland show_on_sway
saver=$build/host/wayland/vorlane-wayland

if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "running $saver -window${*:+ $*} on $WAYLAND_DISPLAY"
    exec "$saver" -window "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-run-wayland.XXXXXX")
echo "running $saver${*:+ $*} on a headless sway with two outputs"
shots=$("$build/tests/wayland/show_on_sway" "$work" "$saver" "$@")
for shot in $shots; do
    convert "$shot" "${shot%.ppm}.png" && rm "$shot"
    echo "screenshot: ${shot%.ppm}.png"
done
