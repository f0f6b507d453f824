#!/usr/bin/env bash
# The performance record: builds the native benchmarks (Release, Google Benchmark), runs every
# suite in tests/bench five times and prints each figure's median and range, the ratios against
# their floors with the targets (met or missed), the allocation result and the machine the
# figures came from. Every benchmark is deterministic (fixed seeds, the clock set by hand), so
# the spread is the machine's. The frames are measured twice: with the two rendering threads the
# Linux saver gives llvmpipe, and with llvmpipe's own default of one per core. Run
# tools/setup.sh first, and run this on a quiet machine.
#   VORLANE_BUILD_DIR   where the build goes (default build/; this script uses build/bench)
#   VORLANE_BENCH_ARGS  extra arguments for every benchmark program
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
build=$out/bench
results=$build/results
mkdir -p "$results"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_BENCHMARKS=ON \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target atlas_benchmark frame_benchmark \
    command_line_benchmark frame_allocation_test scene_allocation_test

run_suite() {  # run_suite SUITE RESULT [VARIABLE=VALUE…]: five repetitions, into RESULT.json
    local suite=$1 result=$2
    shift 2
    printf '\n== %s %s ==\n' "$suite" "$*"
    # shellcheck disable=SC2086
    env "$@" "$build/tests/bench/$suite" --benchmark_repetitions=5 \
        --benchmark_display_aggregates_only=true --benchmark_out="$results/$result.json" \
        --benchmark_out_format=json ${VORLANE_BENCH_ARGS:-}
}

# Five repetitions of every benchmark, so each figure comes with its spread.
run_suite atlas_benchmark atlas_benchmark
run_suite frame_benchmark frame_benchmark_2_threads LP_NUM_THREADS=2
run_suite frame_benchmark frame_benchmark_all_threads LP_NUM_THREADS="$(nproc)"
run_suite command_line_benchmark command_line_benchmark

printf '\n== no heap allocation in any frame after the first ==\n'
allocations=none
for test in renderer/frame_allocation_test scene/scene_allocation_test; do
    if "$build/tests/$test" --gtest_brief=1 >"$results/${test##*/}.log" 2>&1; then
        echo "${test##*/}: passed"
    else
        echo "${test##*/}: FAILED (see $results/${test##*/}.log)"
        allocations=some
    fi
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
mesa=$(dpkg-query -W -f='${Version}' libosmesa6 2>/dev/null || echo unknown)
load=$(cut -d ' ' -f 1-3 /proc/loadavg)

# A missed target is a figure, not a failure: this exits non-zero only when a benchmark did not
# run or left no figures.
python3 - "$results" "$allocations" "$(nproc)" "$cpu" "$mesa" "$load" <<'PY'
import json, statistics, sys

results, allocations, cores, cpu, mesa, load = sys.argv[1:]

def load_runs(name):
    """Repetitions by benchmark, in the order the suite ran them."""
    with open(f"{results}/{name}.json") as f:
        benchmarks = json.load(f)["benchmarks"]
    runs = {}
    for b in benchmarks:
        if b.get("error_occurred"):
            sys.exit(f"{name}: {b['name']}: {b.get('error_message', 'failed')}")
        if b.get("run_type", "iteration") != "iteration":
            continue
        runs.setdefault(b["run_name"].split("/min_time")[0], []).append(b)
    if not runs:
        sys.exit(f"{name}: no figures")
    return runs

def spread(values, fmt="{:.2f}"):
    return (f"{fmt.format(statistics.median(values))} "
            f"({fmt.format(min(values))} to {fmt.format(max(values))})")

def verdict(value, target):
    return "met" if value <= target else "missed"

print("\n== performance record ==")
print(f"machine: {cores} CPUs, {cpu}; Mesa {mesa} (llvmpipe through OSMesa); load {load}")
print("each figure: the median over five repetitions (lowest to highest)")

for name, reps in load_runs("atlas_benchmark").items():
    ratios = [b["ratio"] for b in reps]
    r = statistics.median(ratios)
    print(f"atlas load: {spread([b['load_ms'] for b in reps])} ms, plain libjpeg decode "
          f"{spread([b['floor_ms'] for b in reps])} ms, ratio {spread(ratios, '{:.3f}')} "
          f"(target <= 1.1: {verdict(r, 1.1)})")

for threads, result in (("2", "frame_benchmark_2_threads"),
                        (cores, "frame_benchmark_all_threads")):
    print(f"\nwhole frame at 1920x1080 with {threads} llvmpipe rendering threads, against its floor"
          " (clear and the scene's turning background, same context, same moment); the CPU time"
          " is all threads':")
    groups = {}
    for name, reps in load_runs(result).items():
        ratios = [b["ratio"] for b in reps]
        scene = name.split("/", 1)[1]
        groups.setdefault(scene.split("/")[0], []).append(statistics.median(ratios))
        print(f"  {scene:32} frame {spread([b['frame_ms'] for b in reps])} ms, CPU "
              f"{spread([b['frame_cpu_ms'] for b in reps])} ms, floor "
              f"{spread([b['floor_ms'] for b in reps])} ms, ratio {spread(ratios)}")
    for group, ratios in groups.items():
        line = (f"  {group}: median ratio {statistics.median(ratios):.2f} over {len(ratios)} "
                f"scenes, range {min(ratios):.2f} to {max(ratios):.2f}")
        if group == "22_wedges":
            line += f" (target median <= 1.5: {verdict(statistics.median(ratios), 1.5)})"
        print(line)

parses = load_runs("command_line_benchmark")
times = [statistics.median([b["real_time"] for b in reps]) for reps in parses.values()]
unit = next(iter(parses.values()))[0]["time_unit"]
print(f"\nparseCommandLine: {min(times):.1f} to {max(times):.1f} {unit} a line "
      f"over {len(times)} command-line shapes")
print(f"heap allocations in frames after the first: {allocations} "
      f"(target none: {'met' if allocations == 'none' else 'missed'}; "
      "frame_allocation_test, scene_allocation_test)")
PY
