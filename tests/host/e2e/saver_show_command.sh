#!/usr/bin/env bash
# /s started with a minimising show command in its start-up information, as a shortcut set to
# run minimised or `start /min` starts it, one command per run:
#   saver_show_command.sh CASE
# The saver still covers the screen and draws, a key ends it with exit code 0, and the
# system's screen-saver-running flag is cleared again.
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "show_command_$case_name"
source "$(dirname "$0")/dismissal_lib.sh"

case "$case_name" in
    minimize) show=6 ;;
    show-minimized) show=2 ;;
    show-min-no-active) show=7 ;;
    force-minimize) show=11 ;;
    *) e2e_fail "unknown case $case_name" ;;
esac

e2e_expect "running flag before the saver" "$(dm_probe running)" = 0
scr=$(e2e_wine winepath -w "$VORLANE_SCR")
e2e_helper launch "$scr" "vorlane.scr /s" 120000 "$show" >"$E2E_WORK/launch.out" &
SCR_PID=$!
E2E_PIDS+=("$SCR_PID")
e2e_log "started vorlane.scr /s with show command $show (launch pid $SCR_PID)"

probe=$(e2e_helper window_probe OpenGL SaverWindow 0 20000) || e2e_fail "no saver window"
# The window is shown with the start-up command just before the first frame, so a picture on
# screen means the show is done: the kaleidoscope is waited for before anything else is judged.
e2e_expect_kaleidoscope "$E2E_WORK/saver.png"
probe=$(e2e_helper window_probe OpenGL SaverWindow 0 0) || e2e_fail "the saver window went"
e2e_log "$probe"
e2e_expect_window_area "$probe" 0 0 1280 1024
e2e_expect "visible" "$(e2e_field "$probe" visible)" -eq 1
style=$(e2e_field "$probe" style)
e2e_expect "not WS_MINIMIZE" "$((style & 0x20000000))" -eq 0
e2e_expect "running flag while the saver runs" "$(dm_probe running)" = 1

dm_focus SaverWindow
xdotool key a
e2e_wait_exit "$SCR_PID" 40
e2e_expect "launch" "$E2E_EXIT" -eq 0
e2e_expect "saver exit code and window" "$(cat "$E2E_WORK/launch.out")" = "exit=0 window=seen"
e2e_expect "running flag after the saver" "$(dm_probe running)" = 0
