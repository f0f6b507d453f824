#!/usr/bin/env bash
# The benchmark's pixel check: work on how the saver draws (its speed, its threads) must leave
# every pixel as it was. Builds the X11 saver (Release, the benchmarks' build/peers) of this
# tree, as it stands with its uncommitted changes, and of a base commit, then renders the same
# seeded frames with both (tools/seeded-frames.sh: a fixed seed, and a clock that moves by
# exactly one -delay a frame, so a run's frames do not depend on the machine's load) and compares
# every kept frame byte for byte with cmp. Each case is one seed at one size of the root window
# of a private Xvfb, with the carried pictures (-no-images), drawn once with LP_NUM_THREADS=0
# (llvmpipe draws in the calling thread) and once with the threads the saver's own rule gives
# for that size and the cores it may use: the rule must not change a pixel either, so this
# tree's frames with the rule are also compared with its frames without threads. The default
# seeds are the scripts' usual time of this decade (no mirror change in its first minute), one
# whose large cards turn from 14 to 22 wedges in the first two seconds, and one whose small cards
# turn from 14 to 10; with every tenth frame over three seconds of the saver's clock, at
# 1920 x 1080 and 3840 x 2160, both transitions are in the frames.
#
# It prints per case the frames compared and identical and the first frame that differs, and
# exits non-zero when any frame differs, is missing on one side, is not a PPM of the case's size,
# or when a case made no frames at all. The first differing frames of a failed case stay in the
# work folder it names, with the savers' logs; a passing run removes its frames.
#
# The base build is made in a git worktree of its own under the build folder and kept by commit
# id (build/pixel-base/COMMIT/vorlane): a second run against the same base does not build it
# again. The worktree is removed once the saver is built.
#
# To check a branch that changes how the saver draws, run this in that branch's worktree; it
# builds the worktree as it stands and compares it with the base:
#   cd /path/to/worktree && taskset -c 0-5 tools/pixel-check.sh [--base COMMIT]
# Pinned to six cores of a busy machine (load average 6 to 10) it takes about two and a half
# minutes, nearly all of it drawing, on two cores about three; the base's build adds some 10 s
# the first time.
#
#   tools/pixel-check.sh [--base COMMIT] [--saver PATH] [--base-saver PATH]
#   --base COMMIT        the commit to compare with (default: VORLANE_PIXEL_BASE, else be6cdac,
#                        the last main before the round of work on the threads and the 4K rate)
#   --saver PATH         compare this X11 saver instead of building this tree's
#   --base-saver PATH    compare with this X11 saver instead of building the base commit's
#   VORLANE_BUILD_DIR     where the builds go (default build/; this script uses build/peers and
#                         build/pixel-base)
#   VORLANE_PIXEL_SEEDS   the time()s the saver seeds from
#                         (default "1798000333 1798000102 1798000023")
#   VORLANE_PIXEL_SIZES   root window sizes (default "1920x1080 3840x2160")
#   VORLANE_PIXEL_SECONDS seconds of the saver's clock each run draws (default 3)
#   VORLANE_PIXEL_STEP    keep every STEPth frame (default 10), and the last
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLANE_BUILD_DIR:-$root/build}
base=${VORLANE_PIXEL_BASE:-be6cdac4e3b2d3ad32d5f163e07c17dab5de1c1c}
seeds=${VORLANE_PIXEL_SEEDS:-1798000333 1798000102 1798000023}
sizes=${VORLANE_PIXEL_SIZES:-1920x1080 3840x2160}
seconds=${VORLANE_PIXEL_SECONDS:-3}
step=${VORLANE_PIXEL_STEP:-10}
saver=""
base_saver=""

usage() {
    echo "usage: tools/pixel-check.sh [--base COMMIT] [--saver PATH] [--base-saver PATH]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
        --base) [ $# -ge 2 ] || usage; base=$2; shift 2 ;;
        --saver) [ $# -ge 2 ] || usage; saver=$2; shift 2 ;;
        --base-saver) [ $# -ge 2 ] || usage; base_saver=$2; shift 2 ;;
        *) usage ;;
    esac
done

started=$SECONDS
pids=()
commit=""
base_tree=""
work=""
keep_work=0
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$base_tree" ] && [ -d "$base_tree" ]; then
        git -C "$root" worktree remove --force "$base_tree" 2>/dev/null || rm -rf "$base_tree"
    fi
    if [ -n "$work" ] && [ "$keep_work" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

build_saver() {  # build_saver SOURCE BUILD: the Release X11 saver, as the benchmarks build it
    local source=$1 build=$2
    mkdir -p "$(dirname "$build")"
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=ON \
        >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; return 1; }
    cmake --build "$build" --target vorlane >"$build.build.log" 2>&1 ||
        { cat "$build.build.log"; return 1; }
}

if [ -z "$saver" ]; then
    echo "building this tree's saver ($out/peers)"
    build_saver "$root" "$out/peers"
    saver=$out/peers/host/x11/vorlane
fi
if [ -z "$base_saver" ]; then
    commit=$(git -C "$root" rev-parse --verify --quiet "$base^{commit}") ||
        { echo "no commit $base in $root" >&2; exit 1; }
    cache=$out/pixel-base/$commit
    base_saver=$cache/vorlane
    if [ -x "$base_saver" ]; then
        echo "the base's saver, $commit, is built already ($base_saver)"
    else
        echo "building the base's saver, $commit, in a worktree of its own ($cache)"
        base_tree=$cache/source
        # What an interrupted run left behind; --force takes the place of a worktree that is
        # registered still but gone.
        git -C "$root" worktree remove --force "$base_tree" 2>/dev/null || rm -rf "$base_tree"
        git -C "$root" worktree add --quiet --force --detach "$base_tree" "$commit"
        build_saver "$base_tree" "$cache/build"
        cp "$cache/build/host/x11/vorlane" "$cache/vorlane.part"
        mv "$cache/vorlane.part" "$base_saver"
        git -C "$root" worktree remove --force "$base_tree"
        base_tree=""
        rm -rf "$cache/build" "$cache/build.configure.log" "$cache/build.build.log"
    fi
fi
for program in "$saver" "$base_saver"; do
    [ -x "$program" ] || { echo "no saver at $program" >&2; exit 1; }
done
saver=$(realpath "$saver") base_saver=$(realpath "$base_saver")

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-pixels.XXXXXX")
source "$root/tools/virtual-display.sh"
source "$root/tools/seeded-frames.sh"

# render SIDE SAVER DISPLAY SIZE SEED THREADS: one seeded run into $work/SIZE/SEED/SIDE-THREADS,
# THREADS "0" or "rule" (LP_NUM_THREADS unset, so that the saver sets it). A subshell, so that
# neither the variable nor DISPLAY changes for the caller.
render() (
    local side=$1 program=$2 size=$4 seed=$5 threads=$6
    local dir=$work/$size/$seed/$side-$threads
    export DISPLAY=$3
    if [ "$threads" = rule ]; then unset LP_NUM_THREADS; else export LP_NUM_THREADS=$threads; fi
    mkdir -p "$dir"
    seeded_frames "$program" "$dir" "$seed" "$seconds" "$step" -no-images -root
)

# frame_ok FILE SIZE: a binary PPM of SIZE (WIDTHxHEIGHT) with all its pixels.
frame_ok() {
    local width=${2%x*} height=${2#*x}
    local header="P6"$'\n'"$width $height"$'\n'"255"$'\n'
    [ "$(head -c ${#header} "$1")" = "${header%$'\n'}" ] &&
        [ "$(stat -c %s "$1")" -eq $((${#header} + width * height * 3)) ]
}

failed=0
frames_compared=0
# compare WHAT SIZE DIR REFERENCE: every kept frame of DIR against REFERENCE's, in one line.
compare() {
    local what=$1 size=$2 dir=$3 reference=$4 name names compared=0 identical=0 first=""
    local missing=0 malformed=0
    names=$( (ls "$dir/frames" "$reference/frames" 2>/dev/null || true) | grep '\.ppm$' | sort -u) ||
        true
    for name in $names; do
        compared=$((compared + 1))
        if [ ! -e "$dir/frames/$name" ] || [ ! -e "$reference/frames/$name" ]; then
            missing=$((missing + 1))
        elif ! frame_ok "$dir/frames/$name" "$size" || ! frame_ok "$reference/frames/$name" "$size"; then
            malformed=$((malformed + 1))
        elif cmp -s "$dir/frames/$name" "$reference/frames/$name"; then
            identical=$((identical + 1))
            continue
        fi
        [ -n "$first" ] || first=$name
    done
    frames_compared=$((frames_compared + compared))
    local verdict="$compared frames compared, $identical identical"
    if [ "$compared" -eq 0 ]; then
        verdict="no frames made"
    elif [ -n "$first" ]; then
        verdict="$verdict, first differing $first"
    fi
    [ -z "$first" ] || kept+=("$first")
    [ "$missing" -eq 0 ] || verdict="$verdict, $missing missing on one side"
    [ "$malformed" -eq 0 ] || verdict="$verdict, $malformed not a $size PPM"
    echo "  $what: $verdict"
    [ "$compared" -gt 0 ] && [ "$compared" -eq "$identical" ]
}

threads_of() {  # the LP_NUM_THREADS a run drew with
    cat "$1/frames/threads" 2>/dev/null || echo "?"
}

echo "seeded frames, every ${step}th over $seconds s of the saver's clock and the last, of"
echo "  this tree: $saver"
echo "  the base:  $base_saver${commit:+ ($commit)}"
echo "  on the root window of private Xvfbs; $(nproc) cores for the saver (the rule reads them)"
cases=0
declare -A display_of
for size in $sizes; do
    for side in base this; do
        mkdir -p "$work/display-$side-$size"
        start_virtual_display "$work/display-$side-$size" "$size" || exit 1
        pids+=("$VIRTUAL_DISPLAY_PID")
        display_of[$side]=$DISPLAY
    done
    for seed in $seeds; do
        for threads in 0 rule; do
            # The two sides draw at once, each on a display of its own: the seeded clock makes
            # their frames independent of how busy the machine is.
            render base "$base_saver" "${display_of[base]}" "$size" "$seed" "$threads" &
            pids+=($!)
            render this "$saver" "${display_of[this]}" "$size" "$seed" "$threads" || true
            wait "${pids[-1]}" || true
        done
        dir=$work/$size/$seed
        case_failed=0
        kept=()
        echo "$size, seed $seed:"
        for side in base this; do
            # A run that was to draw without threads and did not is no evidence for that case.
            if [ -e "$dir/$side-0/frames/threads" ] && [ "$(threads_of "$dir/$side-0")" != 0 ]; then
                echo "  $side: LP_NUM_THREADS was $(threads_of "$dir/$side-0") where it was set to 0"
                case_failed=1
            fi
        done
        compare "LP_NUM_THREADS 0, this tree against the base" \
            "$size" "$dir/this-0" "$dir/base-0" || case_failed=1
        compare "the rule's LP_NUM_THREADS ($(threads_of "$dir/this-rule"), the base's $(threads_of "$dir/base-rule")), this tree against the base" \
            "$size" "$dir/this-rule" "$dir/base-rule" || case_failed=1
        compare "this tree, the rule's threads against none" \
            "$size" "$dir/this-rule" "$dir/this-0" || case_failed=1
        cases=$((cases + 3))
        if [ "$case_failed" -eq 0 ]; then
            rm -rf "$dir"
        else
            failed=1
            # All of a case's frames at 3840 x 2160 are some 1.7 GB: the first that differ show it.
            for frame in "$dir"/*/frames/*.ppm; do
                [[ " ${kept[*]} " == *" ${frame##*/} "* ]] || rm -f "$frame"
            done
            echo "  the first differing frames and the savers' logs kept in $dir"
        fi
    done
done

echo "took $((SECONDS - started)) s"
if [ "$failed" -ne 0 ]; then
    keep_work=1
    echo "pixel check FAILED: the frames above differ, or were not made (work folder $work)"
    exit 1
fi
echo "pixel check passed: $frames_compared frames in $cases comparisons, every one identical"
