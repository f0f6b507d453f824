# Shared helpers for the end-to-end tests of the real vorlane.scr under Wine.
#
# A test script sources this file and calls `e2e_begin NAME [WIDTHxHEIGHT]`, which gives it
#   - a work directory $E2E_WORK (logs, screenshots) under $VORLANE_E2E_DIR,
#   - a Wine prefix of its own ($WINEPREFIX, hard links into the cached template; see
#     tools/wine-prefix.sh for what a test may and may not write there), served by one
#     wineserver that stays up from the first program to the end of the test, with a desktop
#     that stays up as long (desktop_keeper),
#   - an Xvfb display of its own ($DISPLAY), so that tests running side by side under
#     `ctest -j` never see each other's windows in their screenshots.
# Everything the test starts through these helpers is stopped by process id when the script
# exits, then the prefix's own wineserver is stopped and the prefix is removed. Clean-up touches
# only what e2e_begin made.
#
# The build passes VORLANE_ROOT (source tree), VORLANE_SCR (the .scr), VORLANE_HELPERS (the
# folder of the helper programs) and VORLANE_E2E_DIR (where work directories go).
#
#   e2e_wine ARGS...              run a Windows program in the foreground, stdout without CRs
#   e2e_helper NAME ARGS...       run one of the helper programs (window_probe, launch, ...)
#   e2e_start_scr ARGS...         start the saver in the background; its pid in $SCR_PID
#   e2e_start_parent W H [KIND]   start parent_window (a settings page's window) in the
#                                 background; its handle in $PARENT, its pid in $PARENT_PID
#   e2e_wait_exit PID SECONDS     wait for a started process; its exit status in $E2E_EXIT,
#                                 fails on timeout
#   e2e_field LINE KEY            the value of KEY=value in a helper's output line
#   e2e_expect_window_area LINE X Y W H   the probed window stands at X, Y and is W by H
#   e2e_screenshot FILE           the whole display as an image
#   e2e_kill PID                  stop a started process
#   e2e_reg ARGS...               Wine's reg.exe on the test prefix (e.g. add KEY /v ... /f)
#   e2e_reg_value KEY NAME [/s]   a value's data, or "absent"
#   e2e_expect WHAT ACTUAL OP EXPECTED   a check; OP is a shell test operator such as -eq, =
#   e2e_expect_below WHAT A B     a check that the decimal A is below B
#   e2e_expect_kaleidoscope FILE  screenshots until one shows a mirror-symmetric pattern
#   e2e_fail MESSAGE              end the test as failed
#   e2e_wait_until SECONDS WHAT COMMAND...   run COMMAND until it succeeds; fails on timeout
#   e2e_focus TITLE               give the visible window TITLE the keyboard focus
#   e2e_expect_cpu WHAT PID below|above SHARE WINDOW SECONDS   the CPU time of PID over
#                                 windows of WINDOW seconds until one is below (above) SHARE of
#                                 one core; fails after SECONDS
#   e2e_expect_drawing SHARE [SECONDS] [PREVIEW_SIZE]  pairs of screenshots until more than
#                                 SHARE (0 to 1) of the pixels changed between the two; fails on
#                                 timeout. With PREVIEW_SIZE (WxH) the pictures are of the
#                                 preview's own OpenGL window, not of the display
#   e2e_gl_window WxH             the X window in which Wine draws a preview of that size

set -euo pipefail

: "${VORLANE_ROOT:?}" "${VORLANE_SCR:?}" "${VORLANE_HELPERS:?}" "${VORLANE_E2E_DIR:?}"
source "$VORLANE_ROOT/tools/wine-env.sh"
source "$VORLANE_ROOT/tools/virtual-display.sh"
E2E_WINE=$WINE
E2E_WINESERVER=$WINESERVER
E2E_PIDS=()
E2E_FAILED=0
E2E_STARTED=$SECONDS
E2E_NAME=${E2E_NAME:-$(basename "$0" .sh)}
# What e2e_begin made, and so what e2e_end may stop and remove.
E2E_OWN_PREFIX=
E2E_XVFB_PID=

e2e_log() { printf '[%s +%ss] %s\n' "$E2E_NAME" "$((SECONDS - E2E_STARTED))" "$*" >&2; }

e2e_fail() {
    e2e_log "FAIL: $*"
    E2E_FAILED=1
    exit 1
}

e2e_expect() {  # WHAT ACTUAL OP EXPECTED
    if [ "$2" "$3" "$4" ]; then
        e2e_log "ok: $1 ($2 $3 $4)"
    else
        e2e_fail "$1: got '$2', expected $3 '$4'"
    fi
}

e2e_expect_below() {  # WHAT A B
    if awk -v a="$2" -v b="$3" 'BEGIN { exit !(a < b) }'; then
        e2e_log "ok: $1 ($2 < $3)"
    else
        e2e_fail "$1: got $2, expected below $3"
    fi
}

# A process that has been waited for is no longer ours to signal: its number may be reused.
e2e_forget() {  # PID
    local kept=() pid
    for pid in "${E2E_PIDS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    E2E_PIDS=("${kept[@]}")
}

e2e_end() {
    local status=$?
    [ "$status" -ne 0 ] && E2E_FAILED=1
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        [ "$pid" = "$E2E_XVFB_PID" ] && continue
        kill "$pid" 2>/dev/null || true
    done
    if [ -n "$E2E_OWN_PREFIX" ]; then
        wine_server_stop "$E2E_OWN_PREFIX"
        rm -rf "$E2E_OWN_PREFIX"
    fi
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    if [ "$E2E_FAILED" -eq 0 ]; then
        e2e_log "passed in $((SECONDS - E2E_STARTED)) s"
    else
        # A command that failed under set -e leaves no message of its own: say where.
        [ -z "${E2E_LAST_COMMAND:-}" ] || e2e_log "last command: $E2E_LAST_COMMAND (status $status)"
        if [ -s "${E2E_WORK:-}/wine.log" ]; then
            e2e_log "the end of wine.log:"
            tail -n 15 "$E2E_WORK/wine.log" >&2
        fi
        e2e_log "failed; logs and screenshots in ${E2E_WORK:-(none)}"
        [ "$status" -eq 0 ] && status=1
    fi
    exit "$status"
}

e2e_begin() {  # NAME [WIDTHxHEIGHT]
    E2E_NAME=$1
    E2E_SCREEN=${2:-1280x1024}
    E2E_WORK=$VORLANE_E2E_DIR/$E2E_NAME
    rm -rf "$E2E_WORK"
    mkdir -p "$E2E_WORK"
    trap e2e_end EXIT
    set -E
    trap 'E2E_LAST_COMMAND="$BASH_COMMAND (${BASH_SOURCE[0]##*/} line $LINENO)"' ERR

    local display_started=0
    start_virtual_display "$E2E_WORK" "$E2E_SCREEN" && display_started=1
    E2E_XVFB_PID=${VIRTUAL_DISPLAY_PID:-}
    E2E_PIDS+=("$E2E_XVFB_PID")
    [ "$display_started" -eq 1 ] || e2e_fail "Xvfb did not start"

    export WINEPREFIX=$E2E_WORK/prefix
    E2E_OWN_PREFIX=$WINEPREFIX
    "$VORLANE_ROOT/tools/wine-prefix.sh" "$WINEPREFIX" || e2e_fail "no prefix"
    wine_server_start </dev/null >"$E2E_WORK/wineserver.log" 2>&1 || e2e_fail "no wineserver"
    # The server stays up, and so must the desktop: Wine closes it a second after its last user
    # has gone, and a program that starts meanwhile can fail.
    "$E2E_WINE" "$VORLANE_HELPERS/desktop_keeper.exe" </dev/null >"$E2E_WORK/keeper.out" \
        2>>"$E2E_WORK/wine.log" &
    E2E_PIDS+=($!)
    e2e_wait_until 60 "the desktop keeper" grep -q ready "$E2E_WORK/keeper.out"
    # Wine's background services start with the first program; started here, detached, they
    # cannot hold a test program's output open.
    "$E2E_WINE" wineboot >"$E2E_WORK/wineboot.log" 2>&1 </dev/null
    e2e_log "prefix $WINEPREFIX on display $DISPLAY ($E2E_SCREEN)"
}

# Wine's own errors about a program that would not start go to wine.log, which a failed test
# shows; the saver itself stays as quiet as WINEDEBUG says.
# A run that Wine itself broke is told of in the test's log, and all of it goes to wine.log.
e2e_wine() {
    local status=0 output errors broken
    output=$(mktemp "$E2E_WORK/wine-run.XXXXXX")
    errors=$(mktemp "$E2E_WORK/wine-run.XXXXXX")
    broken=$(mktemp "$E2E_WORK/wine-run.XXXXXX")
    WINEDEBUG=-all,err+process,err+module,err+x11drv,err+win,err+winediag \
        wine_run_unbroken "$output" "$errors" "$@" </dev/null 2>"$broken" || status=$?
    cat "$broken" "$errors" >>"$E2E_WORK/wine.log"
    local line
    while IFS= read -r line; do e2e_log "$line"; done < <(grep '^wine-run:' "$broken")
    tr -d '\r' <"$output"
    rm -f "$output" "$errors" "$broken"
    return "$status"
}

e2e_helper() {
    local name=$1
    shift
    e2e_wine "$VORLANE_HELPERS/$name.exe" "$@"
}

e2e_reg() { e2e_wine reg "$@" >>"$E2E_WORK/reg.log"; }

# The data of a registry value as reg.exe prints it (what follows its type, spaces included),
# or "absent". With /s the first such value in KEY or below it.
e2e_reg_value() {  # KEY NAME [/s]
    local line
    line=$(e2e_wine reg query "$1" /v "$2" "${@:3}" 2>/dev/null | grep -i -m1 "^ *$2  ") || {
        echo absent
        return 0
    }
    sed 's/^ *[^ ]*  *REG_[A-Z_]*  *//' <<<"$line"
}

e2e_start_scr() {
    "$E2E_WINE" "$VORLANE_SCR" "$@" </dev/null >>"$E2E_WORK/scr.log" 2>&1 &
    SCR_PID=$!
    E2E_PIDS+=("$SCR_PID")
    e2e_log "started vorlane.scr $* (pid $SCR_PID)"
}

# The helper prints its handle once the window is up; the pipe stays open, so that it never
# meets a closed one.
e2e_start_parent() {  # WIDTH HEIGHT [KIND]
    local out=$E2E_WORK/parent-${3:-destroy}.out
    rm -f "$out"
    mkfifo "$out"
    "$E2E_WINE" "$VORLANE_HELPERS/parent_window.exe" "$@" </dev/null >"$out" \
        2>>"$E2E_WORK/wine.log" &
    PARENT_PID=$!
    E2E_PIDS+=("$PARENT_PID")
    exec 4<"$out"
    read -r -t 20 PARENT <&4 || e2e_fail "the parent window helper (${3:-destroy}) printed no handle"
    PARENT=${PARENT%$'\r'}
    e2e_log "parent window $PARENT (${3:-destroy}, pid $PARENT_PID)"
}

e2e_wait_exit() {  # PID SECONDS
    local pid=$1 deadline=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "process $pid still running after $2 s"
        sleep 0.1
    done
    E2E_EXIT=0
    wait "$pid" || E2E_EXIT=$?
    e2e_forget "$pid"
}

e2e_kill() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    e2e_forget "$1"
}

e2e_wait_until() {  # SECONDS WHAT COMMAND...
    local deadline=$((SECONDS + $1)) what=$2
    shift 2
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$what: not within the time allowed"
        sleep 0.1
    done
}

# CPU time, user and system, of all the threads of the process PID, in seconds.
e2e_cpu_seconds() {  # PID
    local stat
    stat=$(cat "/proc/$1/stat") || return 1
    # The fields after the command name, which is in parentheses and may hold spaces; utime and
    # stime are the 14th and 15th of the whole line.
    stat=${stat##*) }
    awk -v tick="$(getconf CLK_TCK)" '{ printf "%.3f", ($12 + $13) / tick }' <<<"$stat"
}

# A share judged over one window of a few seconds can meet a moment of the machine's own (a
# busy host starves the saver, or the saver catches up); windows follow one another until one
# meets the bound, for a generous while.
e2e_expect_cpu() {  # WHAT PID below|above SHARE WINDOW SECONDS
    local what=$1 pid=$2 op=$3 bound=$4 window=$5 deadline=$((SECONDS + $6))
    local start_time start_cpu end_time end_cpu share
    while :; do
        start_time=$(date +%s.%N)
        start_cpu=$(e2e_cpu_seconds "$pid") || e2e_fail "$what: process $pid ended"
        sleep "$window"
        end_time=$(date +%s.%N)
        end_cpu=$(e2e_cpu_seconds "$pid") || e2e_fail "$what: process $pid ended"
        share=$(awk -v c0="$start_cpu" -v c1="$end_cpu" -v t0="$start_time" -v t1="$end_time" \
            'BEGIN { printf "%.4f", (c1 - c0) / (t1 - t0) }')
        if awk -v s="$share" -v b="$bound" -v op="$op" \
            'BEGIN { exit !(op == "below" ? s < b : s > b) }'; then
            e2e_log "ok: $what ($share of a core over $window s, $op $bound)"
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "$what: $share of a core over $window s, expected $op $bound"
        e2e_log "$what: $share of a core over $window s, not yet $op $bound"
    done
}

# Without a window manager on the test display nothing gives a window the focus; Wine makes
# and drops helper windows meanwhile, and a search that meets one going fails, so it is tried
# again.
e2e_focus() {  # TITLE
    local id _
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
        if [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null; then return 0; fi
        sleep 0.2
    done
    e2e_fail "no window \"$1\" to focus"
}

e2e_field() {  # LINE KEY
    local word
    for word in $1; do
        if [ "${word%%=*}" = "$2" ]; then
            echo "${word#*=}"
            return 0
        fi
    done
    e2e_fail "no $2 in '$1'"
}

# The window a window_probe line describes stands at X, Y and is WIDTH by HEIGHT.
e2e_expect_window_area() {  # PROBE_LINE X Y WIDTH HEIGHT
    e2e_expect "x" "$(e2e_field "$1" x)" -eq "$2"
    e2e_expect "y" "$(e2e_field "$1" y)" -eq "$3"
    e2e_expect "width" "$(e2e_field "$1" width)" -eq "$4"
    e2e_expect "height" "$(e2e_field "$1" height)" -eq "$5"
}

e2e_screenshot() { import -window root "$1"; }

# Wine draws the OpenGL of a child window of another program's window into an X window of its
# own, the size of the child, under a 1×1 window off screen: the display shows none of it, but
# the window's picture can be read. Fails unless exactly one window has that size there.
e2e_gl_window() {  # WxH
    local windows
    windows=$(xwininfo -root -tree 2>/dev/null |
        awk -v geometry="$1+0+0" '{ for (i = 2; i <= NF; i++) if ($i == geometry) print $1 }')
    [ -n "$windows" ] && [ "$(wc -l <<<"$windows")" -eq 1 ] || return 1
    echo "$windows"
}

# Image measures, each a number from 0 to 1.
# How far the centre square (SIZE pixels wide) differs from its own mirror image left to right.
# The background is a gradient that turns with time, so it is symmetric about the vertical
# only now and then; a high-pass (the picture less its blur, about mid-grey) keeps the pattern's
# edges and drops the gradient before the picture is compared with its mirror image.
e2e_mirror_difference() {  # IMAGE SIZE
    convert "$1" -gravity center -crop "$2x$2+0+0" +repage \( +clone -blur 0x16 \) \
        -compose Mathematics -define compose:args=0,1,-1,0.5 -composite "$E2E_WORK/crop.png"
    convert "$E2E_WORK/crop.png" -flop "$E2E_WORK/crop-flopped.png"
    # compare's exit status says whether the images differ; the measure is all that counts.
    { compare -metric RMSE "$E2E_WORK/crop.png" "$E2E_WORK/crop-flopped.png" null: 2>&1 || true; } |
        sed 's/.*(\(.*\))/\1/'
}

# The spread of the pixel values: 0 for a single flat colour.
e2e_spread() {  # IMAGE [CROP GEOMETRY]
    if [ $# -gt 1 ]; then
        convert "$1" -crop "$2" +repage -format '%[fx:standard_deviation]' info:
    else
        convert "$1" -format '%[fx:standard_deviation]' info:
    fi
}

# Share of the pixels (0 to 1) that differ between two screenshots.
e2e_changed_share() {  # IMAGE IMAGE
    local changed
    # compare's exit status says whether the images differ; the count is all that counts.
    changed=$({ compare -metric AE "$1" "$2" null: 2>&1 || true; })
    identify -format "%[fx:$changed/(w*h)]" "$1"
}

# The saver's loop serves its messages before it draws, so after a burst of them the pictures
# may stand still for a while; pairs of screenshots half a second apart are taken until one
# shows the saver drawing, or until the limit.
e2e_expect_drawing() {  # SHARE [SECONDS] [PREVIEW_SIZE]
    local deadline=$((SECONDS + ${2:-20})) share window=root
    while :; do
        kill -0 "$SCR_PID" 2>/dev/null || e2e_fail "the saver ended"
        # The preview's window is looked for each time and may go between the look and the
        # picture (its parent hidden, say): a picture that fails is tried again.
        [ -z "${3:-}" ] || window=$(e2e_gl_window "$3") || window=
        share="no picture"
        if [ -n "$window" ] && import -window "$window" "$E2E_WORK/first.png" 2>/dev/null &&
            sleep 0.5 && import -window "$window" "$E2E_WORK/second.png" 2>/dev/null; then
            share=$(e2e_changed_share "$E2E_WORK/first.png" "$E2E_WORK/second.png")
            if awk -v s="$share" -v t="$1" 'BEGIN { exit !(s > t) }'; then
                e2e_log "ok: drawing ($share of the pixels${3:+ of the preview} changed in half a second, more than $1)"
                return 0
            fi
        fi
        [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "not drawing: $share of the pixels${3:+ of the preview} changed in half a second, expected more than $1"
        [ -n "$window" ] || sleep 0.2
    done
}

# Screenshots until one shows the drawn pattern: not one flat colour and mirror-symmetric. A
# change of the wedge count eases the wedge angle over two seconds, and meanwhile the pattern
# has a seam and is not symmetric; a screenshot after such a change has ended settles it.
e2e_expect_kaleidoscope() {  # FILE [SECONDS]
    local deadline=$((SECONDS + ${2:-30})) attempt=0 spread difference=
    while :; do
        e2e_screenshot "$1"
        kill -0 "$SCR_PID" || e2e_fail "the saver ended by itself"
        spread=$(e2e_spread "$1")
        if awk -v s="$spread" 'BEGIN { exit !(s >= 0.05) }'; then
            difference=$(e2e_mirror_difference "$1" 640)
            if awk -v d="$difference" 'BEGIN { exit !(d < 0.03) }'; then
                e2e_log "ok: not a flat colour ($spread >= 0.05)"
                e2e_log "ok: mirror difference ($difference < 0.03)"
                return 0
            fi
            attempt=$((attempt + 1))
            e2e_log "mirror difference $difference; a change of the wedge count may be running"
            cp "$1" "${1%.png}-$attempt.png"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            [ -n "$difference" ] || e2e_fail "flat colour: spread $spread, expected at least 0.05"
            e2e_fail "mirror difference: $difference, expected below 0.03"
        fi
        sleep 0.5
    done
}
