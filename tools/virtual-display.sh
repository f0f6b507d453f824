# Sourced by the run scripts: start_virtual_display DIR [SCREEN] starts a private Xvfb (it picks
# a free display number itself) with a screen of SCREEN (default 1280x1024x24), adds its pid to
# the caller's pids array and exports DISPLAY.
start_virtual_display() {
    local work=$1 screen=${2:-1280x1024x24}
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
}
