#!/usr/bin/env bash
# The table that the Linux savers' llvmpipe thread rule (host/linux/software_renderer.cpp) comes
# from: the X11 saver on the root window of a private Xvfb of each size, pinned with taskset to
# 1, 2, 4 and 5 of the machine's last cores (its affinity, which is what the rule reads), with
# LP_NUM_THREADS = 0 (llvmpipe draws in the calling thread), 1, 2, … up to the cores it has.
# Every run draws the same scenes: the preloaded swap counter (tools/swap_counter.c) fixes the
# time() the saver seeds from. The default is a time of this decade whose first seconds cost the
# median of seven such times' at 1920 x 1080; a small number would not do, since the generator's
# first draw from it is near 0 and the first cards then all come out small. Each case runs twice, in interleaved rounds whose order
# reverses every other round: at the default -delay (50 frames a second) for the frame rate
# held and the CPU time of all the saver's threads per displayed frame, and with -delay 0 for
# the most frames a second it can draw (the headroom). It prints the median over the rounds
# with the lowest and highest, and for each size and core count the fewest threads that hold
# the rate with headroom: a median of at least 48 frames a second at the default, and at least
# VORLANE_TABLE_HEADROOM (default 1.2) times 50 when free-running; where none does, the count
# that showed the most frames at the default.
#   VORLANE_BUILD_DIR        where the build goes (default build/; this script uses build/peers)
#   VORLANE_TABLE_SIZES      drawable sizes (default "1280x720 1920x1080 2560x1440 3840x2160")
#   VORLANE_TABLE_CORES      core counts (default "1 2 4 5", each at most the machine's)
#   VORLANE_TABLE_ROUNDS     rounds (default 2)
#   VORLANE_TABLE_SECONDS    seconds measured per run (default 4)
#   VORLANE_TABLE_WARMUP     seconds each run draws before its window starts (default 2)
#   VORLANE_TABLE_SEED       the time() the saver seeds from (default 1798000333)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
sizes=${VORLANE_TABLE_SIZES:-1280x720 1920x1080 2560x1440 3840x2160}
core_counts=${VORLANE_TABLE_CORES:-1 2 4 5}
rounds=${VORLANE_TABLE_ROUNDS:-2}
seconds=${VORLANE_TABLE_SECONDS:-4}
warmup=${VORLANE_TABLE_WARMUP:-2}
seed=${VORLANE_TABLE_SEED:-1798000333}
headroom=${VORLANE_TABLE_HEADROOM:-1.2}
all_cores=$(nproc)
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

build=$out/peers
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=ON \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target vorlane >"$build.build.log" 2>&1 ||
    { cat "$build.build.log"; exit 1; }
saver=$build/host/x11/vorlane

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-threads.XXXXXX")
source "$root/tools/saver-timing.sh"
source "$root/tools/virtual-display.sh"
make_swap_counter "$work"
ticks=$(getconf CLK_TCK)
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)

declare -A display_of
for size in $sizes; do
    mkdir -p "$work/$size"
    start_virtual_display "$work/$size" "$size"
    pids+=("$VIRTUAL_DISPLAY_PID")
    display_of[$size]=$DISPLAY
done

cases=()
for size in $sizes; do
    for cores in $core_counts; do
        [ "$cores" -le "$all_cores" ] || continue
        for threads in $(seq 0 "$cores"); do
            for delay in 20000 0; do cases+=("$size $cores $threads $delay"); done
        done
    done
done

results=$work/results
: >"$results"
run_case() {  # run_case ROUND SIZE CORES THREADS DELAY: one run, appended to $results
    local round=$1 size=$2 cores=$3 threads=$4 delay=$5
    local count=$work/count pinned="$((all_cores - cores))-$((all_cores - 1))"
    rm -f "$count"
    DISPLAY=${display_of[$size]} VORLANE_FIXED_TIME=$seed VORLANE_SWAP_COUNT_FILE=$count \
        LD_PRELOAD=$work/swap_counter.so LP_NUM_THREADS=$threads \
        taskset -c "$pinned" "$saver" -root -delay "$delay" >"$work/saver.log" 2>&1 </dev/null &
    local pid=$!
    pids+=("$pid")
    sleep "$warmup"
    kill -0 "$pid" 2>/dev/null || { echo "the saver ended early:" >&2; cat "$work/saver.log" >&2; exit 1; }
    local t0 c0 s0 t1 c1 s1
    t0=$(date +%s.%N) c0=$(cpu_ticks "$pid") s0=$(swaps_of "$count")
    sleep "$seconds"
    t1=$(date +%s.%N) c1=$(cpu_ticks "$pid") s1=$(swaps_of "$count")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$round $size $cores $threads $delay $t0 $t1 $c0 $c1 $s0 $s1" >>"$results"
}

echo "${#cases[@]} runs a round, $rounds rounds of $warmup + $seconds s each, seed $seed"
for round in $(seq "$rounds"); do
    order=("${cases[@]}")
    if [ $((round % 2)) -eq 0 ]; then
        order=()
        for ((i = ${#cases[@]} - 1; i >= 0; i--)); do order+=("${cases[i]}"); done
    fi
    for c in "${order[@]}"; do
        # shellcheck disable=SC2086
        run_case "$round" $c
    done
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
python3 - "$results" "$ticks" "$all_cores" "$cpu" "$mesa" "$load_before" \
    "$(cut -d ' ' -f 1-3 /proc/loadavg)" "$headroom" <<'PY'
import statistics, sys

results, ticks, all_cores, cpu, mesa, load_before, load_after, headroom = sys.argv[1:]
ticks, headroom = float(ticks), float(headroom)
runs = {}
for line in open(results):
    rnd, size, cores, threads, delay, t0, t1, c0, c1, s0, s1 = line.split()
    wall, frames = float(t1) - float(t0), int(s1) - int(s0)
    if frames <= 0:
        sys.exit(f"{size} on {cores} cores, {threads} threads, -delay {delay}: no swaps counted")
    cpu_s = (float(c1) - float(c0)) / ticks
    key = (size, int(cores), int(threads))
    entry = runs.setdefault(key, {"fps": [], "ms": [], "top": []})
    if delay == "0":
        entry["top"].append(frames / wall)
    else:
        entry["fps"].append(frames / wall)
        entry["ms"].append(cpu_s / frames * 1e3)

def spread(values, digits):
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}–{max(values):.{digits}f})")

print(f"\nmachine: {all_cores} CPUs, {cpu}; Mesa {mesa} llvmpipe on Xvfb (GLX); "
      f"load average {load_before} before, {load_after} after")
print("| size | cores | LP_NUM_THREADS | frames/s at -delay 20000 | CPU ms per frame there "
      "| frames/s at -delay 0 | holds 50 with headroom |")
print("|---|---|---|---|---|---|---|")
chosen = {}
for key in sorted(runs, key=lambda k: (int(k[0].split("x")[0]), k[1], k[2])):
    size, cores, threads = key
    r = runs[key]
    holds = statistics.median(r["fps"]) >= 48 and statistics.median(r["top"]) >= headroom * 50
    if holds and (size, cores) not in chosen:
        chosen[(size, cores)] = threads
    print(f"| {size} | {cores} | {threads} | {spread(r['fps'], 1)} | {spread(r['ms'], 1)} "
          f"| {spread(r['top'], 1)} | {'yes' if holds else 'no'} |")
print("\nthe fewest threads that hold the rate with headroom (else the most frames at the default):")
for size, cores in sorted({(k[0], k[1]) for k in runs},
                          key=lambda k: (int(k[0].split("x")[0]), k[1])):
    if (size, cores) in chosen:
        print(f"  {size} on {cores} cores: {chosen[(size, cores)]}")
    else:
        best = max((k for k in runs if k[0] == size and k[1] == cores),
                   key=lambda k: statistics.median(runs[k]["fps"]))
        print(f"  {size} on {cores} cores: none holds it; most frames with {best[2]}")
PY
