#!/usr/bin/env bash
# Ending the full-screen saver by input within the grace period, one case per run:
#   dismissal.sh CASE
# After each refused input a key press must still end the saver, so the refusal changed
# nothing and the window was listening.
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "dismissal_$case_name" 320x240
source "$(dirname "$0")/dismissal_lib.sh"

x=$DM_CENTER_X
y=$DM_CENTER_Y
t=$DM_THRESHOLD

# Another program's window, focused before the saver starts.
open_other_window() {
    "$E2E_WINE" "$VORLANE_HELPERS/parent_window.exe" 200 100 </dev/null >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    e2e_helper window_probe VorlanePreviewParent "Preview parent" 0 20000 >/dev/null ||
        e2e_fail "no other window"
    dm_focus "Preview parent"
}

# The key goes down while the other window has the focus, so the saver sees only its release;
# without auto-repeat, or the held key would press again.
hold_key_elsewhere() {
    xset r off
    open_other_window
    xdotool keydown a
}

# The threshold stored in a key that the user may read but not write, as a lock-down leaves
# it; the default threshold is wider than the move that must end the saver.
lock_settings() {
    dm_set_dword "$DM_SCREEN_SAVERS" "Mouse Threshold" "$t"
    dm_read_only "$DM_SCREEN_SAVERS"
    start_threshold=stored
}

post_close() { e2e_helper post_message "$SAVER_HWND" 16 || e2e_fail "WM_CLOSE not posted"; }

# CASE:ends|stays:step before the saver starts:input
cases=(
    "key:ends::xdotool key a"
    "left-click:ends::xdotool click 1"
    "right-click:ends::xdotool click 3"
    "middle-click:ends::xdotool click 2"
    "move-x:ends::xdotool mousemove $((x + t + 1)) $y"
    "move-y:ends::xdotool mousemove $x $((y - t - 1))"
    "deactivate:ends:open_other_window:dm_focus 'Preview parent'"
    "threshold:stays::xdotool mousemove $((x + t)) $((y + t)) sleep 0.3 mousemove $((x - t)) $((y - t))"
    "wheel:stays::xdotool click 4 click 5"
    "key-release:stays:hold_key_elsewhere:xdotool keyup a"
    "alt-f4:stays::xdotool key alt+F4"
    "outside-close:stays::post_close"
    "read-only-move:ends:lock_settings:xdotool mousemove $((x + t + 1)) $y"
)

for entry in "${cases[@]}"; do
    IFS=: read -r name outcome before input <<<"$entry"
    [ "$name" = "$case_name" ] || continue
    [ -z "$before" ] || $before
    dm_start_saver "${start_threshold:-$t}"
    e2e_expect "cursor while the saver runs" "$(dm_probe cursor)" = hidden
    eval "$input"
    if [ "$outcome" = ends ]; then
        dm_expect_ended "$name"
    else
        dm_expect_running "$name"
        xdotool key b
        dm_expect_ended "a key after $name"
    fi
    exit 0
done
e2e_fail "unknown case $case_name"
