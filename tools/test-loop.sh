#!/usr/bin/env bash
# Runs the Windows suite (build/windows) and the native X11 and Wayland tests (build/native) N
# times and prints how often each test failed; a suite that is sound fails nothing in any run.
#   tools/test-loop.sh N [--cold | --cold=K]
# --cold makes every run cold, --cold=K K of the N runs, spread over the loop: a Wine template
# prefix made afresh (the libjpeg cross build is reused), an empty Mesa shader cache and no ctest
# cost data, as on a machine that never ran the suite. The shared cache is never touched by a
# cold run; its template is only read. Build first (tools/test.sh).
#   VORLANE_BUILD_DIR   where the builds are (default build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
runs=${1:?usage: test-loop.sh N [--cold | --cold=K]}
cold=0
case "${2:-}" in
    "") ;;
    --cold) cold=$runs ;;
    --cold=*) cold=${2#--cold=} ;;
    *) echo "usage: test-loop.sh N [--cold | --cold=K]" >&2; exit 2 ;;
esac
jobs=$(nproc)
for build in windows native; do
    [ -f "$out/$build/CTestTestfile.cmake" ] || { echo "no $out/$build: run tools/test.sh first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-loop.XXXXXX")
source "$root/tools/test-env.sh"
finish() {
    stop_test_environment
    rm -rf "$work"
}
trap finish EXIT

declare -A failures=()
tests=()
while read -r name; do
    tests+=("$name")
    failures[$name]=0
done < <(
    (cd "$out/windows" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
    (cd "$out/native" && ctest -N -R '^(x11_|wayland)' | sed -n 's/^ *Test *#[0-9]*: //p' | sed 's/^/native:/')
)

# The K cold runs, evenly over the N: run i is cold when the count of cold runs so far grows.
is_cold() {  # RUN (1-based)
    [ $(($1 * cold / runs)) -gt $((($1 - 1) * cold / runs)) ]
}

# ctest's list of the tests that failed in its last run, one NUMBER:NAME a line.
failed_list() { echo "$out/$1/Testing/Temporary/LastTestsFailed.log"; }
count_failures() {  # BUILD PREFIX
    local log line
    log=$(failed_list "$1")
    [ -f "$log" ] || return 0
    while IFS= read -r line; do
        local name=$2${line#*:}
        failures[$name]=$((${failures[$name]:-0} + 1))
    done <"$log"
}

summary=()
for run in $(seq "$runs"); do
    kind=warm
    is_cold "$run" && kind=cold
    run_dir=$work/run-$run
    mkdir -p "$run_dir"
    rm -f "$(failed_list windows)" "$(failed_list native)"
    (
        trap stop_test_environment EXIT
        if [ "$kind" = cold ]; then
            export VORLANE_WINE_TEMPLATE=$run_dir/wine-template
            export TEST_ENV_UNIT_PREFIX=$run_dir/unit-prefix
            export MESA_SHADER_CACHE_DIR=$run_dir/mesa-shader-cache
            rm -f "$out/windows/Testing/Temporary/CTestCostData.txt" \
                "$out/native/Testing/Temporary/CTestCostData.txt"
            rm -rf "$out/windows/tests/host/settings_test.prefix"
        fi
        start_test_environment "$run_dir"
        started=$SECONDS
        status=0
        (cd "$out/windows" && ctest -j "$jobs" --timeout 600 --output-on-failure) \
            >"$run_dir/windows.log" 2>&1 || status=1
        (cd "$out/native" && ctest -j "$jobs" --timeout 600 --output-on-failure -R '^(x11_|wayland)') \
            >"$run_dir/native.log" 2>&1 || status=1
        seconds=$((SECONDS - started))
        windows_sum=$(awk '/Test +#[0-9]+:/ { for (i = 1; i <= NF; i++) if ($i == "sec") s += $(i - 1) }
                           END { printf "%.0f", s }' "$run_dir/windows.log")
        stop_test_environment
        echo "$kind $status $seconds $windows_sum" >"$run_dir/result"
        if [ "$kind" = cold ]; then
            # The cold template goes with the run; the settings test's prefix is made again from
            # the shared template next time.
            rm -rf "$VORLANE_WINE_TEMPLATE" "$out/windows/tests/host/settings_test.prefix"
        fi
    )
    read -r kind status seconds windows_sum <"$run_dir/result"
    count_failures windows ""
    count_failures native native:
    if [ "$status" -ne 0 ]; then
        # The logs of a failed run stay in the build tree.
        mkdir -p "$out/test-loop"
        cp "$run_dir/windows.log" "$out/test-loop/windows-run$run.log"
        cp "$run_dir/native.log" "$out/test-loop/native-run$run.log"
        # And the end-to-end tests' work directories (logs, screenshots), without the prefixes.
        tar -C "$out/windows/tests/host" --exclude='e2e/*/prefix' -czf \
            "$out/test-loop/e2e-run$run.tar.gz" e2e 2>/dev/null || true
    fi
    line=$(printf 'run %2d (%s): %s, %3d s, Windows tests summed %4d s' "$run" "$kind" \
        "$([ "$status" -eq 0 ] && echo passed || echo FAILED)" "$seconds" "$windows_sum")
    summary+=("$line")
    echo "$line"
done

printf '\n%-48s %s\n' "test" "failures in $runs runs ($cold cold)"
total=0
for name in "${tests[@]}"; do
    printf '%-48s %d\n' "$name" "${failures[$name]}"
    total=$((total + failures[$name]))
done
printf '%-48s %d\n' "all" "$total"
[ "$total" -eq 0 ]
