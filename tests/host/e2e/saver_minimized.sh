#!/usr/bin/env bash
# Another program minimises the full-screen saver (ShowWindow from its own process), one show
# command and one dismissal per run:
#   saver_minimized.sh CASE
# A minimised saver would sit off screen where no input reaches it, with the desktop showing and
# the screen-saver-running flag set: it must come back over the whole screen, draw again, and
# then the case's input must end it with exit code 0.
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "minimized_$case_name" 320x240
source "$(dirname "$0")/dismissal_lib.sh"

x=$DM_CENTER_X
y=$DM_CENTER_Y
t=$DM_THRESHOLD

# CASE|the show command (SW_SHOWMINIMIZED 2, SW_MINIMIZE 6)|the input that ends it
cases=(
    "minimize-key|6|xdotool key a"
    "minimize-click|6|xdotool click 1"
    "minimize-move|6|xdotool mousemove $((x + t + 1)) $y"
    "show-minimized-key|2|xdotool key a"
    "show-minimized-click|2|xdotool click 1"
    "show-minimized-move|2|xdotool mousemove $x $((y - t - 1))"
)

saver_state() {
    local probe style
    probe=$(e2e_helper window_probe OpenGL SaverWindow 0 1000) || return 1
    style=$(e2e_field "$probe" style)
    echo "$(e2e_field "$probe" x),$(e2e_field "$probe" y) $(e2e_field "$probe" width)x$(e2e_field "$probe" height)" \
        "visible=$(e2e_field "$probe" visible) minimized=$(((style >> 29) & 1))"
}
saver_back() { [ "$(saver_state)" = "0,0 ${DM_WIDTH}x$DM_HEIGHT visible=1 minimized=0" ]; }

# The saver may put itself back before anyone looks, so what shows that it was minimised is
# what Wine tells the X server: the request to iconify the saver's X window, sent to the root
# window for a window manager (there is none) to act on. xev records it from the root.
watch_root() {
    xev -root -event substructure -event property >"$E2E_WORK/xev.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_until 20 "xev listening" xev_listening
}
# A property of the test's own, set until xev reports it: then xev is listening.
xev_listening() {
    xprop -root -f VORLANE_TEST_MARK 8s -set VORLANE_TEST_MARK ready
    grep -q VORLANE_TEST_MARK "$E2E_WORK/xev.log"
}
iconify_requested() {  # X_WINDOW
    grep -A1 "window $(printf '0x%x' "$1")," "$E2E_WORK/xev.log" | grep -q WM_CHANGE_STATE
}

for entry in "${cases[@]}"; do
    IFS='|' read -r name show input <<<"$entry"
    [ "$name" = "$case_name" ] || continue
    dm_start_saver
    e2e_expect "the running flag" "$(dm_probe running)" = 1
    x_window=$(xdotool search --onlyvisible --name '^SaverWindow$' | head -n1)
    [ -n "$x_window" ] || e2e_fail "no X window of the saver"
    watch_root
    shown=$(e2e_helper show_window "$SAVER_HWND" "$show") || e2e_fail "could not show the saver"
    e2e_log "show_window $show: $shown"
    e2e_wait_until 20 "the request to iconify the saver's X window" iconify_requested "$x_window"
    e2e_log "ok: the saver was minimised"
    e2e_wait_until 20 "the saver back over the screen" saver_back
    e2e_log "ok: the saver is back: $(saver_state)"
    e2e_expect_drawing 0.05 20
    eval "$input"
    dm_expect_ended "$name after the minimising"
    e2e_expect "the running flag after the saver" "$(dm_probe running)" = 0
    exit 0
done
e2e_fail "unknown case $case_name"
