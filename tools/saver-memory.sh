#!/usr/bin/env bash
# The X11 saver's memory with the user's pictures on its cards: each run starts it on the root
# window of a private Xvfb (3840 x 2160 by default) with -images on 16 pictures of 3000 x 2000
# (made once from fixed seeds by tools/grained_pictures.py), waits until the pictures show (the
# loading thread has gone idle and 50 frames have been shown since), lets it draw 3 s more and
# then reads its resident set (VmRSS), its peak (VmHWM) and, from /proc/PID/smaps, where the
# resident set lies: the shared buffers (the frame the X server is handed), LLVM, the Mesa
# driver, the other libraries, the heap, each anonymous block of 4 MiB or more (named where its
# size is a frame's or the atlas's), and the rest. Prints every run, then the median, lowest and
# highest of each figure and the machine. A benchmark: nothing here passes or fails on a figure.
# Pin it, e.g.
#   taskset -c 6-9 tools/saver-memory.sh
#   VORLANE_BUILD_DIR        where the build goes (default build/; this script uses build/memory)
#   VORLANE_MEMORY_SAVER     a saver to measure instead of the one built here (a before/after)
#   VORLANE_MEMORY_RUNS      runs (default 5)
#   VORLANE_MEMORY_SIZE      the screen (default 3840x2160)
#   VORLANE_MEMORY_ARGS      how the saver draws (default -root; e.g. -fullscreen)
#   VORLANE_MEMORY_PLAIN=1   without -images
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
runs=${VORLANE_MEMORY_RUNS:-5}
size=${VORLANE_MEMORY_SIZE:-3840x2160}
read -r -a how <<<"${VORLANE_MEMORY_ARGS:--root}"
# Pictures shown later than this count as none: something is broken, not slow.
limit_seconds=120
server=
running=
work=

source "$root/tools/saver-timing.sh"
trap end_measured_run EXIT

saver=${VORLANE_MEMORY_SAVER:-}
if [ -z "$saver" ]; then
    build=$out/memory
    release_saver "$build" || exit 1
    saver=$build/host/x11/vorlane
fi

# A stamp beside the folder says which recipe made it; a folder from another recipe, or one
# left half made, is made again.
pictures=$out/memory-pictures
recipe=1
if [ ! -f "$pictures.made" ] || [ "$(cat "$pictures.made")" != "$recipe" ]; then
    echo "making the picture folder $pictures (once)"
    rm -rf "$pictures" "$pictures.made"
    /usr/bin/python3 "$root/tools/grained_pictures.py" "$pictures" 16 3000 2000
    echo "$recipe" >"$pictures.made"
fi
pictures_asked=(-images "$pictures")
[ -z "${VORLANE_MEMORY_PLAIN:-}" ] || pictures_asked=()

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-memory.XXXXXX")
source "$root/tools/virtual-display.sh"
source "$root/tools/poll.sh"
make_swap_counter "$work"
home=$work/home
mkdir -p "$home"
start_virtual_display "$work" "$size"
server=$VIRTUAL_DISPLAY_PID
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)

# The CPU ticks of the saver's threads that are neither its main thread nor Mesa's (llvmpipe's
# and the shader cache's are named so): the picture loader and the watchdogs, which idle.
helper_ticks() {  # PID
    local pid=$1 task total=0 ticks
    for task in /proc/"$pid"/task/*; do
        [ "${task##*/}" != "$pid" ] || continue
        case $(cat "$task/comm" 2>/dev/null) in llvmpipe* | *:*) continue ;; esac
        ticks=$(sed 's/^.*) //' "$task/stat" 2>/dev/null | awk '{ print $12 + $13 }') || continue
        total=$((total + ${ticks:-0}))
    done
    echo "$total"
}

# The pictures show once the loader has done its work and gone idle for a second, and the
# drawing thread has shown 50 frames since (the first takes the atlas).
pictures_shown() {  # PID COUNT-FILE
    local pid=$1 count=$2 before after frames
    kill -0 "$pid" 2>/dev/null || return 2
    before=$(helper_ticks "$pid")
    sleep 1
    after=$(helper_ticks "$pid")
    [ "$after" -gt 0 ] && [ "$after" -eq "$before" ] || return 1
    frames=$(swaps_of "$count")
    poll 30 frames_past "$count" $((frames + 50))
}
frames_past() { [ "$(swaps_of "$1")" -ge "$2" ]; }
shown_or_gone() {
    local status=0
    pictures_shown "$@" || status=$?
    [ "$status" -ne 2 ] || return 0
    return "$status"
}

results=$work/results
: >"$results"
echo "$runs runs on $DISPLAY ($size), the saver with ${how[*]} ${pictures_asked[*]}"
for run in $(seq "$runs"); do
    count=$work/count.$run
    HOME=$home VORLANE_SWAP_COUNT_FILE=$count LD_PRELOAD=$work/swap_counter.so \
        "$saver" "${how[@]}" "${pictures_asked[@]}" >"$work/saver.$run.log" 2>&1 </dev/null &
    pid=$!
    running=$pid
    if [ ${#pictures_asked[@]} -gt 0 ]; then
        poll "$limit_seconds" shown_or_gone "$pid" "$count" ||
            { echo "run $run: the pictures did not show within $limit_seconds s" >&2; exit 1; }
    else
        poll "$limit_seconds" frames_past "$count" 50 ||
            { echo "run $run: no 50 frames within $limit_seconds s" >&2; exit 1; }
    fi
    sleep 3
    kill -0 "$pid" 2>/dev/null ||
        { echo "run $run: the saver ended:" >&2; cat "$work/saver.$run.log" >&2; exit 1; }
    cp "/proc/$pid/status" "$work/status.$run"
    cp "/proc/$pid/smaps" "$work/smaps.$run"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    running=
    echo "$run $work/status.$run $work/smaps.$run" >>"$results"
done

width=${size%x*}
height=${size#*x}
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
/usr/bin/python3 - "$results" "$width" "$height" "$(nproc)" "$(nproc --all)" "$cpu" "$mesa" \
    "$load_before" "$(cut -d ' ' -f 1-3 /proc/loadavg)" <<'PY'
import re, statistics, sys

results, width, height, used, cores, cpu, mesa, load_before, load_after = sys.argv[1:]
frame_kib = int(width) * int(height) * 4 // 1024
# The user-picture atlas of each cell scale: 1024 x 512 texels of 4 bytes times scale squared,
# or above scale 1 the 384 rows of its grid and one more alone.
atlas_kib = {1024 * 512 * 4 * s * s // 1024: f"x{s}" for s in range(1, 9)}
atlas_kib.update({1024 * 385 * 4 * s * s // 1024: f"x{s}, the grid's rows" for s in range(2, 9)})
MIB = 1024.0


# A block malloc maps for itself is a little larger than what was asked for; a thread's stack is
# exactly its size.
def near(size_kib, wanted_kib):
    return wanted_kib < size_kib <= wanted_kib + 64


ORDER = ["resident (VmRSS)", "peak (VmHWM)", "shared buffers", "frame-sized block (depth buffer)"]
ORDER += [f"atlas-sized block (x{s}{rows})" for s in range(1, 9)
          for rows in ("", ", the grid's rows")]
ORDER += ["thread heaps (malloc arenas)", "other blocks of 4 MiB or more", "heap", "LLVM",
          "Mesa driver", "other libraries", "the rest (stacks, small blocks)"]


def kind_of(name, start, size_kib, shared):
    if shared:
        return "shared buffers"
    if name.startswith("/"):
        if "libLLVM" in name:
            return "LLVM"
        if "/dri/" in name or "libgallium" in name:
            return "Mesa driver"
        return "other libraries"
    if name == "[heap]":
        return "heap"
    # glibc puts a thread's arena at a multiple of 64 MiB.
    if name == "" and start % (64 << 20) == 0:
        return "thread heaps (malloc arenas)"
    if name == "" and size_kib >= 4096:
        if near(size_kib, frame_kib):
            return "frame-sized block (depth buffer)"
        for kib, scale in atlas_kib.items():
            if near(size_kib, kib):
                return f"atlas-sized block ({scale})"
        return "other blocks of 4 MiB or more"
    return "the rest (stacks, small blocks)"


figures = {}
print(f"\n{'run':>3} {'VmRSS MiB':>10} {'VmHWM MiB':>10}")
for line in open(results):
    run, status, smaps = line.split()
    fields = dict(re.findall(r"^(\w+):\s+(\d+) kB", open(status).read(), re.M))
    rss, hwm = int(fields["VmRSS"]) / MIB, int(fields["VmHWM"]) / MIB
    print(f"{run:>3} {rss:10.1f} {hwm:10.1f}")
    figures.setdefault("resident (VmRSS)", []).append(rss)
    figures.setdefault("peak (VmHWM)", []).append(hwm)
    kinds, current = {}, None
    for entry in open(smaps):
        head = re.match(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$", entry)
        if head:
            size_kib = (int(head[2], 16) - int(head[1], 16)) // 1024
            current = kind_of(head[4].strip(), int(head[1], 16), size_kib, head[3][3] == "s")
        elif entry.startswith("Rss:"):
            kinds[current] = kinds.get(current, 0) + int(entry.split()[1])
    for kind, kib in kinds.items():
        figures.setdefault(kind, []).append(kib / MIB)
count = len(figures["resident (VmRSS)"])
print(f"\nmachine: {cores} CPUs ({used} used), {cpu}; Mesa {mesa} llvmpipe on Xvfb (GLX); "
      f"load average {load_before} before, {load_after} after")
print(f"MiB, median (lowest to highest) over {count} runs; a frame of {width} x {height} is "
      f"{frame_kib / MIB:.1f} MiB")
for kind in sorted(figures, key=ORDER.index):
    values = figures[kind] + [0.0] * (count - len(figures[kind]))
    print(f"  {kind:40} {statistics.median(values):7.1f} ({min(values):.1f} to {max(values):.1f})")
PY
