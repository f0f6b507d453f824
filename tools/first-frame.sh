#!/usr/bin/env bash
# How long the Linux saver takes from its start to its first frame, with and without the user's
# pictures: the saver is meant to show the carried pictures at once and swap the user's in when
# they are decoded, so xscreensaver's preview never waits for a folder. Each run starts the
# saver with -root on a private Xvfb at 1920 x 1080 and times it from just before its exec to
# the return of its first buffer swap (CLOCK_MONOTONIC on both sides; the swap is seen by the
# preloaded tools/swap_counter.c). Three cases, interleaved in rounds that rotate their order:
#   plain      no -images, and a HOME without .xscreensaver, so the carried pictures alone;
#   large      -images on 200 pictures of 6 and 12 megapixels (180 JPEGs of 3000 x 2000 with
#              grain, 20 PNGs of 4000 x 3000 with grain), in a few folders;
#   listing    -images on 10,000 small JPEG and PNG files in 100 folders, the most the saver
#              lists.
# The folders are made once (python3-pil, a fixed seed, so byte for byte the same every time)
# into the build folder and kept. Prints every run, then per case the median, lowest and highest
# and the ratio of its median to the plain one, and the machine. Exits 0 when every run showed a
# frame; a slow first frame is a figure, not a failure. Pin it for steadier figures, e.g.
#   taskset -c 4-7 tools/first-frame.sh
#   VORLANE_BUILD_DIR          where the build goes (default build/; this script uses
#                              build/first-frame)
#   VORLANE_FIRST_FRAME_RUNS   rounds (default 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
runs=${VORLANE_FIRST_FRAME_RUNS:-10}
# A first frame later than this counts as none: something is broken, not slow.
limit_seconds=60
server=
running=  # the saver of the run under way; none between runs, so no stale pid is ever killed

work=

source "$root/tools/saver-timing.sh"
trap end_measured_run EXIT

build=$out/first-frame
release_saver "$build" || exit 1
saver=$build/host/x11/vorlane

# The picture folders. A stamp beside each says which recipe made it; a folder from another
# recipe, or one left half made, is made again.
pictures=$build/pictures
recipe=1
make_folder() {  # NAME
    local folder=$pictures/$1 stamp=$pictures/$1.made
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then return; fi
    echo "making the picture folder $folder (once)"
    rm -rf "$folder" "$stamp"
    mkdir -p "$folder"
    /usr/bin/python3 - "$1" "$folder" "$root/tools" <<'PY'
import io, multiprocessing, os, sys
sys.path.insert(0, sys.argv[3])
from grained_pictures import picture

kind, folder = sys.argv[1:3]

def large(index):
    path = os.path.join(folder, f"set{index % 4}")
    if index < 180:
        picture(index, 3000, 2000).save(os.path.join(path, f"picture{index:03}.jpg"), "JPEG",
                                        quality=90)
    else:
        picture(index, 4000, 3000).save(os.path.join(path, f"picture{index:03}.png"), "PNG",
                                        compress_level=1)

if kind == "large":
    for set_index in range(4):
        os.makedirs(os.path.join(folder, f"set{set_index}"))
    with multiprocessing.Pool(4) as pool:
        pool.map(large, range(200))
else:
    # Fifty different small pictures, each written under 200 names.
    encoded = []
    for index in range(50):
        data = io.BytesIO()
        format = "PNG" if index % 10 == 9 else "JPEG"
        picture(1000 + index, 160, 120).save(data, format)
        encoded.append((data.getvalue(), "png" if format == "PNG" else "jpg"))
    for index in range(10000):
        path = os.path.join(folder, f"folder{index // 100:02}")
        os.makedirs(path, exist_ok=True)
        data, extension = encoded[index % 50]
        with open(os.path.join(path, f"small{index:05}.{extension}"), "wb") as file:
            file.write(data)
PY
    echo "$recipe" >"$stamp"
}
make_folder large
make_folder listing

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-first-frame.XXXXXX")
make_swap_counter "$work"
# No .xscreensaver: the plain case must not pick up a folder from the user's settings.
home=$work/home
mkdir -p "$home"

source "$root/tools/virtual-display.sh"
start_virtual_display "$work" 1920x1080
server=$VIRTUAL_DISPLAY_PID

results=$work/results
: >"$results"
loads=$work/loads
: >"$loads"

# The start is read just before the exec, in the process that becomes the saver, so neither
# the fork nor Python's own start counts; the preload is set there too, to reach the saver alone.
launcher='import os, sys, time
start, preload, program = sys.argv[1:4]
with open(start, "w") as file:
    file.write(f"{time.clock_gettime_ns(time.CLOCK_MONOTONIC)}\n")
os.environ["LD_PRELOAD"] = preload
os.execv(program, sys.argv[3:])'

measure() {  # measure CASE ROUND SAVER-ARGUMENT…: one start, appended to $results
    local name=$1 round=$2
    shift 2
    local stem=$work/$name.$round
    VORLANE_FIRST_SWAP_FILE=$stem.swap HOME=$home \
        /usr/bin/python3 -c "$launcher" "$stem.start" "$work/swap_counter.so" "$saver" "$@" \
        >"$stem.log" 2>&1 </dev/null &
    local pid=$!
    running=$pid
    local waited=0
    until [ -s "$stem.swap" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$name, round $round: the saver ended before its first frame:" >&2
            cat "$stem.log" >&2
            exit 1
        fi
        if [ "$waited" -ge $((limit_seconds * 100)) ]; then
            echo "$name, round $round: no frame within $limit_seconds s" >&2
            exit 1
        fi
        sleep 0.01
        waited=$((waited + 1))
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    running=
    [ "$round" -gt 0 ] || return 0
    echo "$name $round $(cat "$stem.start") $(cat "$stem.swap")" >>"$results"
    cut -d ' ' -f 1 /proc/loadavg >>"$loads"
}

cases=(plain large listing)
echo "on $DISPLAY (1920x1080x24), $runs rounds of ${cases[*]}, on $(nproc) of $(nproc --all) CPUs"
# Round 0 is not counted: it fills Mesa's shader cache in the fresh HOME and brings the
# folders into the page cache, which a saver that xscreensaver starts again and again finds so.
for round in $(seq 0 "$runs"); do
    # Each round starts with another case, so a drift in the machine's load falls on all alike.
    for step in 0 1 2; do
        name=${cases[$(((round + step) % 3))]}
        case $name in
            plain) measure plain "$round" -root ;;
            large) measure large "$round" -root -images "$pictures/large" ;;
            listing) measure listing "$round" -root -images "$pictures/listing" ;;
        esac
    done
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
renderer=$(glxinfo -B 2>/dev/null | sed -n 's/^ *OpenGL renderer string: //p' || true)
/usr/bin/python3 - "$results" "$loads" "$(nproc)" "$(nproc --all)" "$cpu" "$mesa" \
    "${renderer:-unknown}" <<'PY'
import statistics, sys

results, loads, used, cores, cpu, mesa, renderer = sys.argv[1:]
times = {}
print(f"\n{'round':>5} {'case':8} {'first frame ms':>15}")
for line in open(results):
    name, rnd, start, swap = line.split()
    ms = (int(swap) - int(start)) / 1e6
    times.setdefault(name, []).append(ms)
    print(f"{rnd:>5} {name:8} {ms:15.1f}")
load = [float(value) for value in open(loads)]

print(f"\nmachine: {cores} CPUs ({used} used), {cpu}; Mesa {mesa}, {renderer}, on Xvfb")
print(f"load average (1 min) over the runs: {min(load):.1f} to {max(load):.1f}")
plain = statistics.median(times["plain"])
print(f"\nfirst frame, ms: median (lowest to highest) over {len(times['plain'])} runs; "
      "ratio of the medians to plain")
for name, what in (("plain", "without -images"), ("large", "-images, 200 large pictures"),
                   ("listing", "-images, 10,000 small files")):
    values = times[name]
    median = statistics.median(values)
    print(f"  {what:30} {median:7.1f} ({min(values):.1f} to {max(values):.1f})  "
          f"ratio {median / plain:.2f}")
PY
