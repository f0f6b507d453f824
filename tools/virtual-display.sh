# Sourced by tools/test.sh, the end-to-end tests' lib.sh and the run scripts, the one way a
# private Xvfb is started: start_virtual_display DIR [WIDTHxHEIGHT] picks a free display number
# itself, leaves the server's pid in VIRTUAL_DISPLAY_PID and exports DISPLAY. The caller stops
# the server.
start_virtual_display() {  # DIR [WIDTHxHEIGHT]
    local work=$1 screen=${2:-1280x1024} _
    rm -f "$work/display"
    # -noreset: by default the server resets whenever its last client leaves (Wine's desktop
    # does, a second after its last window), and a client that connects meanwhile is refused.
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    VIRTUAL_DISPLAY_PID=$!
    # The number is written once the server accepts clients.
    for _ in $(seq 400); do
        [ -s "$work/display" ] && break
        kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start (see $work/xvfb.log)" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
}
