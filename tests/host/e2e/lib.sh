# Shared helpers for the end-to-end tests of the real vorlane.scr under Wine.
#
# A test script sources this file and calls `e2e_begin NAME [WIDTHxHEIGHT]`, which gives it
#   - a work directory $E2E_WORK (logs, screenshots) under $VORLANE_E2E_DIR,
#   - a fresh Wine prefix of its own ($WINEPREFIX, copied from the cached template),
#   - an Xvfb display of its own ($DISPLAY), so that tests running side by side under
#     `ctest -j` never see each other's windows in their screenshots.
# Everything the test starts through these helpers is stopped by process id when the script
# exits, then the prefix's wineserver is told to end its processes and the prefix is removed.
#
# The build passes VORLANE_ROOT (source tree), VORLANE_SCR (the .scr), VORLANE_HELPERS (the
# folder of the helper programs) and VORLANE_E2E_DIR (where work directories go).
#
#   e2e_wine ARGS...              run a Windows program in the foreground, stdout without CRs
#   e2e_helper NAME ARGS...       run one of the helper programs (window_probe, launch, ...)
#   e2e_start_scr ARGS...         start the saver in the background; its pid in $SCR_PID
#   e2e_wait_exit PID SECONDS     wait for a started process; its exit status in $E2E_EXIT,
#                                 fails on timeout
#   e2e_field LINE KEY            the value of KEY=value in a helper's output line
#   e2e_screenshot FILE           the whole display as an image
#   e2e_kill PID                  stop a started process
#   e2e_reg ARGS...               Wine's reg.exe on the test prefix (e.g. add KEY /v ... /f)
#   e2e_expect WHAT ACTUAL OP EXPECTED   a check; OP is a shell test operator such as -eq, =
#   e2e_expect_below WHAT A B     a check that the decimal A is below B
#   e2e_expect_kaleidoscope FILE  screenshots until one shows a mirror-symmetric pattern
#   e2e_fail MESSAGE              end the test as failed

set -euo pipefail

: "${VORLANE_ROOT:?}" "${VORLANE_SCR:?}" "${VORLANE_HELPERS:?}" "${VORLANE_E2E_DIR:?}"
E2E_WINE=${WINE:-/usr/lib/wine/wine64}
E2E_WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
E2E_PIDS=()
E2E_FAILED=0
E2E_STARTED=$SECONDS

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

e2e_end() {
    local status=$?
    [ "$status" -ne 0 ] && E2E_FAILED=1
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        [ "$pid" = "$E2E_XVFB_PID" ] && continue
        kill "$pid" 2>/dev/null || true
    done
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        "$E2E_WINESERVER" -k 2>/dev/null || true
        timeout 20 "$E2E_WINESERVER" -w 2>/dev/null || true
    fi
    if [ -n "${E2E_XVFB_PID:-}" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    [ -n "${WINEPREFIX:-}" ] && rm -rf "$WINEPREFIX"
    if [ "$E2E_FAILED" -eq 0 ]; then
        e2e_log "passed in $((SECONDS - E2E_STARTED)) s"
    else
        e2e_log "failed; logs and screenshots in $E2E_WORK"
        [ "$status" -eq 0 ] && status=1
    fi
    exit "$status"
}

e2e_begin() {  # NAME [WIDTHxHEIGHT]
    E2E_NAME=$1
    E2E_SCREEN=${2:-1280x1024}
    E2E_WORK=$VORLANE_E2E_DIR/$E2E_NAME
    E2E_XVFB_PID=
    rm -rf "$E2E_WORK"
    mkdir -p "$E2E_WORK"
    trap e2e_end EXIT

    # Xvfb picks a free display number itself and writes it to the pipe when it is ready.
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN}x24" -nolisten tcp 3>"$E2E_WORK/display" \
        >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    E2E_PIDS+=("$E2E_XVFB_PID")
    local _
    for _ in $(seq 100); do [ -s "$E2E_WORK/display" ] && break; sleep 0.05; done
    [ -s "$E2E_WORK/display" ] || e2e_fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$E2E_WORK/display")"

    export WINEPREFIX=$E2E_WORK/prefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    "$VORLANE_ROOT/tools/wine-prefix.sh" "$WINEPREFIX"
    # Wine's background services start with the first program; started here, detached, they
    # cannot hold a test program's output open.
    "$E2E_WINE" wineboot >"$E2E_WORK/wineboot.log" 2>&1 </dev/null
    e2e_log "prefix $WINEPREFIX on display $DISPLAY ($E2E_SCREEN)"
}

e2e_wine() { "$E2E_WINE" "$@" </dev/null 2>>"$E2E_WORK/wine.log" | tr -d '\r'; }

e2e_helper() {
    local name=$1
    shift
    e2e_wine "$VORLANE_HELPERS/$name.exe" "$@"
}

e2e_reg() { e2e_wine reg "$@" >/dev/null; }

e2e_start_scr() {
    "$E2E_WINE" "$VORLANE_SCR" "$@" </dev/null >>"$E2E_WORK/scr.log" 2>&1 &
    SCR_PID=$!
    E2E_PIDS+=("$SCR_PID")
    e2e_log "started vorlane.scr $* (pid $SCR_PID)"
}

e2e_wait_exit() {  # PID SECONDS
    local pid=$1 deadline=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "process $pid still running after $2 s"
        sleep 0.1
    done
    E2E_EXIT=0
    wait "$pid" || E2E_EXIT=$?
}

e2e_kill() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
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

e2e_screenshot() { import -window root "$1"; }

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

# A change of the wedge count eases the wedge angle over two seconds, and meanwhile the pattern
# has a seam and is not symmetric. One more screenshot after such a change has ended settles it.
e2e_expect_kaleidoscope() {  # FILE
    local attempt difference
    for attempt in 1 2 3; do
        e2e_screenshot "$1"
        kill -0 "$SCR_PID" || e2e_fail "the saver ended by itself"
        e2e_expect_below "flat colour" 0.05 "$(e2e_spread "$1")"
        difference=$(e2e_mirror_difference "$1" 640)
        if awk -v d="$difference" 'BEGIN { exit !(d < 0.03) }'; then
            e2e_log "ok: mirror difference ($difference < 0.03)"
            return 0
        fi
        e2e_log "mirror difference $difference; a change of the wedge count may be running"
        cp "$1" "${1%.png}-$attempt.png"
        sleep 2.2
    done
    e2e_fail "mirror difference: $difference, expected below 0.03"
}
