#!/usr/bin/env bash
# Runs the tests N times and prints how often each test failed; a suite that is sound fails
# nothing in any run.
#   tools/test-loop.sh N [--cold | --cold=K] [--fresh] [--load W]
# By default each run is the Windows suite (build/windows) and the native X11 and Wayland
# tests (build/native) of the builds already there (tools/test.sh makes them).
# --cold makes every run cold, --cold=K K of the N runs, spread over the loop: a Wine template
# prefix made afresh (the libjpeg cross build is reused), an empty Mesa shader cache and no ctest
# cost data, as on a machine that never ran the suite. The shared cache is never touched by a
# cold run; its template is only read.
# --fresh makes every run what CI and a newcomer do: a new clone of this repository's HEAD in a
# folder of its own, where exactly `tools/setup.sh && tools/test.sh` runs, cold (its own Wine
# template and Mesa shader cache; a new clone has no ctest cost data). Every test of the three
# builds counts. A passed run's folder is removed; a failed run keeps its whole folder (the
# clone with its builds, logs, screenshots and wine.log) and prints its path.
# --load W runs W busy processes beside the tests for the whole loop, half of them computing
# and half writing and reading files (stress-ng), as on a CI host that does other work.
#   VORLANE_BUILD_DIR   where the builds are without --fresh (default build/)
#   VORLANE_LOOP_DIR    where the runs' folders go (default $TMPDIR or /tmp)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
usage() {
    echo "usage: test-loop.sh N [--cold | --cold=K] [--fresh] [--load W]" >&2
    exit 2
}
runs=${1:-}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || usage
shift
cold=0
fresh=0
load=0
while [ $# -gt 0 ]; do
    case "$1" in
        --cold) cold=$runs ;;
        --cold=*) cold=${1#--cold=} ;;
        --fresh) fresh=1 ;;
        --load)
            [ $# -ge 2 ] || usage
            load=$2
            shift
            ;;
        --load=*) load=${1#--load=} ;;
        *) usage ;;
    esac
    shift
done
[[ "$cold" =~ ^[0-9]+$ && "$load" =~ ^[0-9]+$ ]] || usage
[ "$fresh" -eq 0 ] || cold=$runs
jobs=$(nproc)
if [ "$fresh" -eq 1 ]; then
    commit=$(git -C "$root" rev-parse HEAD)
    git -C "$root" diff --quiet HEAD ||
        echo "note: uncommitted changes are not in the clones; they test $commit" >&2
else
    for build in windows native; do
        [ -f "$out/$build/CTestTestfile.cmake" ] ||
            { echo "no $out/$build: run tools/test.sh first" >&2; exit 1; }
    done
fi

work=$(mktemp -d "${VORLANE_LOOP_DIR:-${TMPDIR:-/tmp}}/vorlane-loop.XXXXXX")
source "$root/tools/test-env.sh"
load_pid=
kept=()
finish() {
    stop_test_environment
    if [ -n "$load_pid" ]; then
        kill "$load_pid" 2>/dev/null || true
        wait "$load_pid" 2>/dev/null || true
    fi
    rm -rf "$work/load"
    # Only the failed runs' folders stay.
    [ ${#kept[@]} -gt 0 ] || rm -rf "$work"
}
trap finish EXIT

if [ "$load" -gt 0 ]; then
    mkdir -p "$work/load"
    # Files of a few dozen megabytes: enough to keep the disk busy without filling it.
    # stress-ng reads a count of 0 as one per processor: the disk workers only when there are.
    disk=()
    [ $((load / 2)) -eq 0 ] || disk=(--hdd $((load / 2)) --hdd-bytes 64M)
    stress-ng --cpu $(((load + 1) / 2)) "${disk[@]}" --temp-path "$work/load" --timeout 0 \
        >"$work/load.log" 2>&1 &
    load_pid=$!
    echo "load: $load busy processes beside the tests (stress-ng pid $load_pid)"
fi

declare -A failures=()
tests=()
add_test_name() {  # NAME
    [ -n "${failures[$1]+set}" ] && return 0
    tests+=("$1")
    failures[$1]=0
}
# The tests of the build in DIR, with PREFIX before their names; the selection in REGEX.
list_tests() {  # DIR PREFIX [REGEX]
    [ -f "$1/CTestTestfile.cmake" ] || return 0
    local name
    while read -r name; do add_test_name "$2$name"; done < <(
        cd "$1" && ctest -N ${3:+-R "$3"} | sed -n 's/^ *Test *#[0-9]*: //p')
}
if [ "$fresh" -eq 0 ]; then
    list_tests "$out/windows" ""
    list_tests "$out/native" native: '^(x11_|wayland)'
fi

# The K cold runs, evenly over the N: run i is cold when the count of cold runs so far grows.
is_cold() {  # RUN (1-based)
    [ $(($1 * cold / runs)) -gt $((($1 - 1) * cold / runs)) ]
}

# ctest's list of the tests that failed in its last run, one NUMBER:NAME a line.
failed_list() { echo "$1/Testing/Temporary/LastTestsFailed.log"; }
count_failures() {  # BUILD_DIR PREFIX
    local log line
    log=$(failed_list "$1")
    [ -f "$log" ] || return 0
    while IFS= read -r line; do
        local name=$2${line#*:}
        add_test_name "$name"
        failures[$name]=$((${failures[$name]} + 1))
        counted=$((counted + 1))
    done <"$log"
}

# The prebuilt suites on the test environment of this script's own.
run_built() {  # RUN_DIR KIND
    local run_dir=$1 kind=$2
    rm -f "$(failed_list "$out/windows")" "$(failed_list "$out/native")"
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
        echo "$status $seconds $windows_sum" >"$run_dir/result"
        if [ "$kind" = cold ]; then
            # The cold template goes with the run; the settings test's prefix is made again from
            # the shared template next time.
            rm -rf "$VORLANE_WINE_TEMPLATE" "$out/windows/tests/host/settings_test.prefix"
        fi
    )
    read -r status seconds windows_sum <"$run_dir/result"
    detail=", Windows tests summed $(printf '%4d' "$windows_sum") s"
    count_failures "$out/windows" ""
    count_failures "$out/native" native:
    if [ "$status" -ne 0 ]; then
        # The logs of a failed run stay in the build tree.
        mkdir -p "$out/test-loop"
        cp "$run_dir/windows.log" "$out/test-loop/windows-run$run.log"
        cp "$run_dir/native.log" "$out/test-loop/native-run$run.log"
        # And the end-to-end tests' work directories (logs, screenshots), without the prefixes.
        tar -C "$out/windows/tests/host" --exclude='e2e/*/prefix' -czf \
            "$out/test-loop/e2e-run$run.tar.gz" e2e 2>/dev/null || true
        kept_note="logs in $out/test-loop"
    fi
}

# A new clone and the README's command in it, as a fresh CI host runs it.
run_fresh() {  # RUN_DIR
    local run_dir=$1 clone=$1/vorlane
    local started=$SECONDS
    status=0
    {
        git clone -q "$root" "$clone" && git -C "$clone" checkout -q --detach "$commit" &&
            (
                cd "$clone"
                # Nothing of this machine's own runs: the clone's own builds, prefixes and
                # display, and a template and shader cache that start empty.
                unset VORLANE_BUILD_DIR WINEPREFIX TEST_ENV_UNIT_PREFIX DISPLAY
                export VORLANE_WINE_TEMPLATE=$run_dir/wine-template
                export MESA_SHADER_CACHE_DIR=$run_dir/mesa-shader-cache
                tools/setup.sh && tools/test.sh
            )
    } >"$run_dir/run.log" 2>&1 </dev/null || status=1
    seconds=$((SECONDS - started))
    detail=
    # The template is no evidence, and some 700 MB.
    rm -rf "$run_dir/wine-template"
    local build
    for build in native sanitize windows; do
        list_tests "$clone/build/$build" "$build:"
        count_failures "$clone/build/$build" "$build:"
    done
}

summary=()
for run in $(seq "$runs"); do
    kind=warm
    is_cold "$run" && kind=cold
    [ "$fresh" -eq 0 ] || kind=fresh
    run_dir=$work/run-$run
    mkdir -p "$run_dir"
    counted=0
    kept_note=
    if [ "$fresh" -eq 1 ]; then
        run_fresh "$run_dir"
    else
        run_built "$run_dir" "$kind"
    fi
    if [ "$status" -ne 0 ]; then
        # A run that failed outside any test (clone, setup, build) counts too.
        if [ "$counted" -eq 0 ]; then
            add_test_name "(outside the tests)"
            failures["(outside the tests)"]=$((${failures["(outside the tests)"]} + 1))
        fi
        if [ "$fresh" -eq 1 ]; then
            kept+=("$run_dir")
            kept_note="kept: $run_dir"
        fi
    else
        [ "$fresh" -eq 0 ] || rm -rf "$run_dir"
    fi
    line=$(printf 'run %2d (%s): %s, %4d s%s' "$run" "$kind" \
        "$([ "$status" -eq 0 ] && echo passed || echo FAILED)" "$seconds" "$detail")
    [ -z "$kept_note" ] || line="$line; $kept_note"
    summary+=("$line")
    echo "$line"
done

printf '\n%-56s %s\n' "test" "failures in $runs runs ($cold cold)"
total=0
for name in "${tests[@]}"; do
    printf '%-56s %d\n' "$name" "${failures[$name]}"
    total=$((total + failures[$name]))
done
printf '%-56s %d\n' "all" "$total"
printf '%s\n' "${summary[@]}"
[ "$total" -eq 0 ]
