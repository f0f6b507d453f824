#!/usr/bin/env bash
# The performance record: builds the native benchmarks (Release, Google Benchmark), runs every
# suite in tests/bench and prints the ratios against their floors with the targets, the
# allocation result and the machine the figures came from. Run tools/setup.sh first, and run
# this on a quiet machine: the frame ratios are only as steady as the CPUs are idle.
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

for suite in atlas_benchmark frame_benchmark command_line_benchmark; do
    printf '\n== %s ==\n' "$suite"
    # shellcheck disable=SC2086
    "$build/tests/bench/$suite" --benchmark_out="$results/$suite.json" \
        --benchmark_out_format=json ${VORLANE_BENCH_ARGS:-}
done

printf '\n== no heap allocation in any frame after the first ==\n'
allocations=passed
for test in renderer/frame_allocation_test scene/scene_allocation_test; do
    if "$build/tests/$test" --gtest_brief=1 >"$results/${test##*/}.log" 2>&1; then
        echo "${test##*/}: passed"
    else
        echo "${test##*/}: FAILED (see $results/${test##*/}.log)"
        allocations=failed
    fi
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
mesa=$(dpkg-query -W -f='${Version}' libosmesa6 2>/dev/null || echo unknown)

python3 - "$results" "$allocations" "$(nproc)" "$cpu" "$mesa" <<'PY'
import json, sys

results, allocations, cores, cpu, mesa = sys.argv[1:]

def load(name):
    with open(f"{results}/{name}.json") as f:
        return [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]

def verdict(value, target):
    return "meets" if value <= target else "MISSES"

print("\n== performance record ==")
print(f"machine: {cores} CPUs, {cpu}; Mesa {mesa} (llvmpipe through OSMesa)")
failed = False
for b in load("atlas_benchmark"):
    r = b["ratio"]
    failed |= r > 1.1
    print(f"atlas load: {b['load_ms']:.2f} ms, plain libjpeg decode {b['floor_ms']:.2f} ms, "
          f"ratio {r:.3f} (target <= 1.1: {verdict(r, 1.1)})")
for b in load("frame_benchmark"):
    r = b["ratio"]
    failed |= r > 1.5
    print(f"frame at 1920x1080, {int(b['wedges'])} wedges: {b['frame_ms']:.2f} ms, clear and "
          f"full-screen quad {b['floor_ms']:.2f} ms, ratio {r:.3f} (target <= 1.5: {verdict(r, 1.5)})")
parses = load("command_line_benchmark")
times = [b["real_time"] for b in parses]
unit = parses[0]["time_unit"] if parses else "ns"
if times:
    print(f"parseCommandLine: {min(times):.1f} to {max(times):.1f} {unit} a line "
          f"over {len(times)} command-line shapes")
print(f"heap allocations in frames after the first: {'none' if allocations == 'passed' else 'SOME'}"
      " (frame_allocation_test, scene_allocation_test)")
sys.exit(1 if failed or allocations != "passed" else 0)
PY
