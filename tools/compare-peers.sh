#!/usr/bin/env bash
# Measures the Linux saver beside an image kaleidoscope hack of Debian's xscreensaver-gl
# (gleidescope), the way xscreensaver runs both: on the root window of one private Xvfb at
# 1920 x 1080, each at its default settings, in interleaved rounds; and in the same rounds the
# Wayland saver at its defaults over the one 1920 x 1080 output of a headless sway (pixman
# renderer), started by the tests' show_on_sway. Frames are counted at the
# buffer swap (GLX or EGL) by a small preloaded library (tools/swap_counter.c), CPU time from each process's
# /proc/PID/stat (all its threads, so llvmpipe's too) over a window that starts after a warm-up.
# Every saver is pinned to the same cores, so llvmpipe starts as many threads for each. Every
# round measures the Linux saver at its defaults, the peer, and the Linux saver again at the
# peer's frame rate of that round (its -delay set to match), so it is judged at equal work too.
# In the same rounds the Linux saver also draws through EGL alone (VORLANE_X11_GL=egl), the way
# it takes where GLX has nothing, to weigh its two ways of handing frames to the X server, and
# once seeded (the swap counter fixes the time() it seeds from), so that every round draws the
# same scenes: beside the live runs, whose scenes are each round's own, it shows how much of a
# round's cost is the scenes it happened to draw. The Wayland saver runs seeded too, with the
# same seed, so that the two Linux savers are also weighed on the same frames.
# Prints per saver and round CPU seconds per second, frames per second and CPU milliseconds per
# displayed frame (and the display server's CPU: Xvfb's, or sway's for the Wayland saver, also
# per frame), then the ratios vorlane / gleidescope, vorlane / vorlane through EGL and
# vorlane-wayland / vorlane, live and seeded (median and range over the rounds) with the
# targets. A missed target is a figure, not a failure.
# First of all it runs the pixel check (tools/pixel-check.sh, pinned to the same cores): the
# saver's figures compare with earlier ones only while it draws the same frames as before, so
# "pixels unchanged" is one of the targets, met or missed like the others, at the end.
# It installs xscreensaver-gl itself when it is missing (the test set-up never needs it). The
# peer gets a HOME of its own whose .xscreensaver turns off desktop grabs and random images, so
# it draws its built-in picture.
#   VORLANE_BUILD_DIR      where the build goes (default build/; this script uses build/peers)
#   VORLANE_PEER_ROUNDS    rounds (default 6)
#   VORLANE_PEER_CORES     how many cores every saver is pinned to, the machine's last ones
#                          (default 6, at most all of them)
#   VORLANE_PEER_SECONDS   seconds measured per saver and round (default 10)
#   VORLANE_PEER_WARMUP    seconds each saver runs before its window starts (default 3)
#   VORLANE_PEER_SEED      the time() the seeded Linux saver seeds its scene from (default
#                          1798000333, a time of this decade: see tools/thread-table.sh)
#   VORLANE_PEER_PIXELS    0: leave the pixel check out (default 1); VORLANE_PIXEL_BASE names
#                          the commit it compares with
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
rounds=${VORLANE_PEER_ROUNDS:-6}
seconds=${VORLANE_PEER_SECONDS:-10}
warmup=${VORLANE_PEER_WARMUP:-3}
seed=${VORLANE_PEER_SEED:-1798000333}
all_cores=$(nproc)
pinned=${VORLANE_PEER_CORES:-6}
[ "$pinned" -le "$all_cores" ] || pinned=$all_cores
cores="$((all_cores - pinned))-$((all_cores - 1))"
peer=/usr/libexec/xscreensaver/gleidescope
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ ! -x "$peer" ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "installing xscreensaver-gl for the comparison"
    # Another apt-get may hold the lock for a moment.
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        if "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
            --no-install-recommends xscreensaver-gl; then
            break
        fi
        [ "$attempt" -lt 10 ] || { echo "xscreensaver-gl could not be installed" >&2; exit 1; }
        sleep 5
    done
fi

mkdir -p "$out"
pixels="left out (VORLANE_PEER_PIXELS=0)"
if [ "${VORLANE_PEER_PIXELS:-1}" != 0 ]; then
    echo "the pixel check, pinned to cores $cores (log: $out/pixel-check.log)"
    if taskset -c "$cores" "$root/tools/pixel-check.sh" 2>&1 | tee "$out/pixel-check.log"; then
        pixels="met"
    else
        pixels="MISSED (see $out/pixel-check.log)"
    fi
    echo
fi

build=$out/peers
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=ON \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target vorlane vorlane-wayland show_on_sway >"$build.build.log" 2>&1 ||
    { cat "$build.build.log"; exit 1; }
saver=$build/host/x11/vorlane
wayland_saver=$build/host/wayland/vorlane-wayland
show_on_sway=$build/tests/wayland/show_on_sway

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-peers.XXXXXX")
source "$root/tools/saver-timing.sh"
make_swap_counter "$work"
home=$work/home
mkdir -p "$home"
printf 'grabDesktopImages:\tFalse\nchooseRandomImages:\tFalse\n' >"$home/.xscreensaver"

source "$root/tools/virtual-display.sh"
start_virtual_display "$work" 1920x1080
pids+=("$VIRTUAL_DISPLAY_PID")
server=$VIRTUAL_DISPLAY_PID

ticks=$(getconf CLK_TCK)

results=$work/results
: >"$results"

measure() {  # measure NAME ROUND COMMAND…: one saver's window, appended to $results
    local name=$1 round=$2
    shift 2
    local count=$work/$name.$round.swaps
    HOME=$home VORLANE_SWAP_COUNT_FILE=$count LD_PRELOAD=$work/swap_counter.so \
        taskset -c "$cores" "$@" >"$work/$name.$round.log" 2>&1 </dev/null &
    local pid=$!
    pids+=("$pid")
    sleep "$warmup"
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; cat "$work/$name.$round.log" >&2; exit 1; }
    local t0 c0 s0 x0 t1 c1 s1 x1
    t0=$(date +%s.%N) c0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$server") s0=$(swaps_of "$count")
    sleep "$seconds"
    t1=$(date +%s.%N) c1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$server") s1=$(swaps_of "$count")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$name $round $t0 $t1 $c0 $c1 $s0 $s1 $x0 $x1" >>"$results"
}

# measure_wayland NAME ROUND [VARIABLE=VALUE…]: the Wayland saver's window on a sway of its own,
# with the variables given in its environment
measure_wayland() {
    local name=$1 round=$2
    shift 2
    local count=$work/$name.$round.swaps pid_file=$work/$name.$round.pids
    mkdir -p "$work/$name.$round"
    "$show_on_sway" --outputs 1920x1080 --hold "$pid_file" "$work/$name.$round" /usr/bin/env \
        VORLANE_SWAP_COUNT_FILE="$count" LD_PRELOAD="$work/swap_counter.so" "$@" \
        /usr/bin/taskset -c "$cores" "$wayland_saver" \
        >"$work/$name.$round.log" 2>&1 </dev/null &
    local shower=$!
    pids+=("$shower")
    local waited=0
    until [ -s "$pid_file" ]; do
        kill -0 "$shower" 2>/dev/null || { echo "$name did not start:" >&2; cat "$work/$name.$round.log" >&2; exit 1; }
        [ $waited -lt 600 ] || { echo "$name did not cover its output in 60 s" >&2; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
    local pid compositor
    read -r pid compositor <"$pid_file"
    sleep "$warmup"
    local t0 c0 s0 x0 t1 c1 s1 x1
    t0=$(date +%s.%N) c0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$compositor") s0=$(swaps_of "$count")
    sleep "$seconds"
    t1=$(date +%s.%N) c1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$compositor") s1=$(swaps_of "$count")
    kill "$shower"
    wait "$shower" 2>/dev/null || true
    echo "$name $round $t0 $t1 $c0 $c1 $s0 $s1 $x0 $x1" >>"$results"
}

# The -delay at which the Linux saver shows the frame rate the peer showed in ROUND.
delay_for_peer_rate() {
    awk -v round="$1" '$1 == "gleidescope" && $2 == round {
        printf "%d", 1e6 * ($4 - $3) / ($8 - $7) }' "$results"
}

echo "on $DISPLAY (1920x1080x24) and a headless sway (1920x1080), $rounds rounds of $seconds s" \
    "per saver after $warmup s of warm-up, every saver pinned to cores $cores"
for round in $(seq "$rounds"); do
    # The order alternates, so a drift in the machine's load falls on all alike; the run at the
    # peer's rate needs that rate, so it comes last.
    if [ $((round % 2)) -eq 1 ]; then
        measure vorlane "$round" "$saver" -root
        measure gleidescope "$round" "$peer" -root
        measure_wayland vorlane-wayland "$round"
    else
        measure_wayland vorlane-wayland "$round"
        measure gleidescope "$round" "$peer" -root
        measure vorlane "$round" "$saver" -root
    fi
    measure vorlane_equal "$round" "$saver" -root -delay "$(delay_for_peer_rate "$round")"
    measure vorlane_egl "$round" env VORLANE_X11_GL=egl "$saver" -root
    measure vorlane_seeded "$round" env VORLANE_FIXED_TIME="$seed" "$saver" -root
    measure_wayland vorlane-wayland_seeded "$round" VORLANE_FIXED_TIME="$seed"
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
peer_version=$(dpkg-query -W -f='${Version}' xscreensaver-gl 2>/dev/null || echo unknown)
python3 - "$results" "$ticks" "$(nproc)" "$cpu" "$mesa" "$peer_version" \
    "$(cut -d ' ' -f 1-3 /proc/loadavg)" "$cores" <<'PY'
import statistics, sys

results, ticks, cores, cpu, mesa, peer_version, load, pinned = sys.argv[1:]
ticks = float(ticks)
runs = {}
for line in open(results):
    name, rnd, t0, t1, c0, c1, s0, s1, x0, x1 = line.split()
    wall = float(t1) - float(t0)
    cpu_s = (float(c1) - float(c0)) / ticks
    frames = int(s1) - int(s0)
    server_s = (float(x1) - float(x0)) / ticks
    if frames <= 0:
        sys.exit(f"{name} round {rnd}: no swaps counted")
    runs.setdefault(int(rnd), {})[name] = {
        "cpu_per_s": cpu_s / wall, "fps": frames / wall, "ms_per_frame": cpu_s / frames * 1e3,
        "server_per_s": server_s / wall, "server_ms_per_frame": server_s / frames * 1e3}

print(f"\nmachine: {cores} CPUs, {cpu}; Mesa {mesa} llvmpipe on Xvfb; xscreensaver-gl "
      f"{peer_version}; every saver pinned to cores {pinned}; load at the end {load}")
print(f"{'round':>5} {'saver':22} {'CPU s/s':>8} {'frames/s':>9} {'CPU ms/frame':>13} "
      f"{'server CPU s/s':>15} {'server ms/frame':>16}")
for rnd in sorted(runs):
    for name in ("vorlane", "vorlane_egl", "vorlane_seeded", "gleidescope", "vorlane_equal",
                 "vorlane-wayland", "vorlane-wayland_seeded"):
        r = runs[rnd][name]
        print(f"{rnd:>5} {name:22} {r['cpu_per_s']:8.3f} {r['fps']:9.1f} {r['ms_per_frame']:13.2f} "
              f"{r['server_per_s']:15.3f} {r['server_ms_per_frame']:16.2f}")

def ratio(key, saver="vorlane", other="gleidescope"):
    return [runs[r][saver][key] / runs[r][other][key] for r in sorted(runs)]

def spread(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f} to {max(values):.2f})"

per_frame, per_second, fps = ratio("ms_per_frame"), ratio("cpu_per_s"), ratio("fps")
print("\nvorlane / gleidescope, median (lowest to highest) over the rounds:")
print(f"  CPU ms per displayed frame  {spread(per_frame)}  "
      f"(target <= 0.5: {'met' if statistics.median(per_frame) <= 0.5 else 'missed'})")
print(f"  CPU s per s                 {spread(per_second)}  "
      f"(target <= 0.75 with frames/s >= 1: "
      f"{'met' if statistics.median(per_second) <= 0.75 and statistics.median(fps) >= 1 else 'missed'})")
print(f"  frames per s                {spread(fps)}")
equal_per_second, equal_fps = ratio("cpu_per_s", "vorlane_equal"), ratio("fps", "vorlane_equal")
print("at the peer's frame rate (vorlane's -delay set to it, round by round):")
print(f"  CPU s per s                 {spread(equal_per_second)}  "
      f"(target <= 0.35: {'met' if statistics.median(equal_per_second) <= 0.35 else 'missed'})")
print(f"  frames per s                {spread(equal_fps)}")
print("\nvorlane (GLX first, its default) / vorlane through EGL alone:")
print(f"  saver CPU ms per frame      {spread(ratio('ms_per_frame', 'vorlane', 'vorlane_egl'))}")
print(f"  Xvfb CPU ms per frame       {spread(ratio('server_ms_per_frame', 'vorlane', 'vorlane_egl'))}")
both = [(runs[r]["vorlane"]["ms_per_frame"] + runs[r]["vorlane"]["server_ms_per_frame"]) /
        (runs[r]["vorlane_egl"]["ms_per_frame"] + runs[r]["vorlane_egl"]["server_ms_per_frame"])
        for r in sorted(runs)]
print(f"  saver and Xvfb together     {spread(both)}")
print(f"  frames per s                {spread(ratio('fps', 'vorlane', 'vorlane_egl'))}")
print("\nvorlane seeded (the same scenes every round) / gleidescope, and live / seeded:")
seeded = ratio('ms_per_frame', 'vorlane_seeded')
print(f"  seeded CPU ms per frame / gleidescope's  {spread(seeded)}  "
      f"(target <= 0.30: {'met' if statistics.median(seeded) <= 0.30 else 'missed'})")
print(f"  live CPU ms per frame / seeded            "
      f"{spread(ratio('ms_per_frame', 'vorlane', 'vorlane_seeded'))}")
print(f"  seeded frames per s                       "
      f"{spread([runs[r]['vorlane_seeded']['fps'] for r in sorted(runs)])}")
wayland = ratio("ms_per_frame", "vorlane-wayland", "vorlane")
print("\nvorlane-wayland on sway / vorlane on Xvfb:")
print(f"  CPU ms per displayed frame  {spread(wayland)}  "
      f"(target <= 1.0: {'met' if statistics.median(wayland) <= 1.0 else 'missed'})")
print(f"  CPU s per s                 {spread(ratio('cpu_per_s', 'vorlane-wayland', 'vorlane'))}")
print(f"  frames per s                {spread(ratio('fps', 'vorlane-wayland', 'vorlane'))}")
wayland_seeded = ratio("ms_per_frame", "vorlane-wayland_seeded", "vorlane_seeded")
print("both seeded (the same scenes):")
print(f"  CPU ms per displayed frame  {spread(wayland_seeded)}  "
      f"(target <= 1.0: {'met' if statistics.median(wayland_seeded) <= 1.0 else 'missed'})")
print(f"  frames per s                "
      f"{spread(ratio('fps', 'vorlane-wayland_seeded', 'vorlane_seeded'))}")
PY
echo
echo "pixels unchanged (tools/pixel-check.sh, every kept frame byte for byte): $pixels"
