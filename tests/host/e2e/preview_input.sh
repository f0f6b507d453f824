#!/usr/bin/env bash
# /p HWND: the preview shows the arrow, ignores input, and goes with WM_CLOSE's default
# handling (the system's settings page closes it so).
source "$(dirname "$0")/lib.sh"
e2e_begin preview_input 640x480
source "$(dirname "$0")/dismissal_lib.sh"

"$E2E_WINE" "$VORLANE_HELPERS/parent_window.exe" 400 300 </dev/null \
    >"$E2E_WORK/parent.out" 2>>"$E2E_WORK/wine.log" &
parent_pid=$!
E2E_PIDS+=("$parent_pid")
probe=$(e2e_helper window_probe VorlanePreviewParent "Preview parent" 0 20000) ||
    e2e_fail "no parent window"
parent=$(e2e_field "$probe" hwnd)

e2e_start_scr /p "$parent"
probe=$(e2e_helper window_probe OpenGL SaverWindow "$parent" 20000) || e2e_fail "no preview"
preview=$(e2e_field "$probe" hwnd)
dm_focus "Preview parent"

# Over the preview, away from where the pointer started, then input of every dismissing kind.
xdotool mousemove 240 200
cursor_showing() { [ "$(dm_probe cursor)" = showing ]; }
e2e_wait_until 20 "the cursor over the preview" cursor_showing
e2e_expect "cursor over the preview" "$(dm_probe cursor)" = showing
xdotool key a click 1 click 3 mousemove 400 300
sleep 2
probe=$(e2e_helper window_probe OpenGL SaverWindow "$parent" 0) || e2e_fail "the preview went"
kill -0 "$SCR_PID" 2>/dev/null || e2e_fail "the saver ended on input"
e2e_log "ok: the preview ignored the input"

e2e_helper post_message "$preview" 16 || e2e_fail "WM_CLOSE not posted"
e2e_wait_exit "$SCR_PID" 30
e2e_expect "exit code after WM_CLOSE" "$E2E_EXIT" -eq 0
kill -0 "$parent_pid" 2>/dev/null || e2e_fail "the parent went too"
