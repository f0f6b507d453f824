#!/usr/bin/env bash
# The performance record: builds the native benchmarks (Release, Google Benchmark), runs every
# suite in tests/bench five times and prints each figure's median and range, the ratios against
# their floors with the targets (met or missed), the allocation result and the machine the
# figures came from. Every benchmark is deterministic (fixed seeds, the clock set by hand), so
# the spread is the machine's. The frames are measured twice: with the two rendering threads the
# Linux saver gives llvmpipe, and with llvmpipe's own default of one per core. Run
# tools/setup.sh first, and run this on a quiet machine. At the end gnuplot draws the frame
# figures (wall and CPU time a frame, each scene, both thread counts) as a PNG.
#   tools/bench.sh [--plot-only]
#   --plot-only         only draw the plot again, from the figures the last run saved
#   VORLANE_BUILD_DIR   where the build goes (default build/; this script uses build/bench)
#   VORLANE_BENCH_ARGS  extra arguments for every benchmark program
#   VORLANE_BENCH_PLOT  where the plot goes (default build/bench/results/frames.png;
#                       docs/images/frame-benchmark.png is the performance page's)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
build=$out/bench
results=$build/results
plot=$(realpath -m "${VORLANE_BENCH_PLOT:-$results/frames.png}")
mkdir -p "$results"

if [ "${1:-}" = --plot-only ]; then
    exec python3 "$root/tools/bench_report.py" plot "$results" "$(cat "$results/cores")" "$plot"
fi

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
nproc >"$results/cores"  # the plot, drawn again later, says how many threads "all" were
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
python3 "$root/tools/bench_report.py" report "$results" "$allocations" "$(nproc)" "$cpu" "$mesa" \
    "$load"
python3 "$root/tools/bench_report.py" plot "$results" "$(cat "$results/cores")" "$plot"
