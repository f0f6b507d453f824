#!/usr/bin/env bash
# /p <hwnd>: the saver window is a child of the given window, at (0, 0) with the parent's
# window-rectangle size; however the parent goes, the saver ends with exit code 0 and nothing
# is left running. One way of going per run:
#   preview_child.sh ENDING
#   destroy        the parent window is destroyed (WM_CLOSE's default handling)
#   exit-process   at WM_CLOSE the parent's program calls ExitProcess with the window up
#   terminate      at WM_CLOSE the parent's program calls TerminateProcess on itself
#   kill           the parent's process is killed (SIGKILL), with no chance to clean up
source "$(dirname "$0")/lib.sh"
ending=${1:?ending}
e2e_begin "preview_child_$ending"

case "$ending" in
    destroy | exit-process | terminate) window_ending=$ending ;;
    kill) window_ending=destroy ;;
    *) e2e_fail "unknown ending $ending" ;;
esac

e2e_start_parent 352 264 "$window_ending"
parent=$PARENT
parent_pid=$PARENT_PID

e2e_start_scr /p "$parent"
probe=$(e2e_helper window_probe OpenGL SaverWindow "$parent" 15000) ||
    e2e_fail "no child saver window: $probe"
e2e_log "$probe"
e2e_expect_window_area "$probe" 0 0 352 264
e2e_expect "parent" "$(e2e_field "$probe" parent)" -eq "$parent"
style=$(e2e_field "$probe" style)
e2e_expect "WS_CHILD and WS_VISIBLE" "$((style & 0xD0000000))" -eq $((0x50000000))
absent=$(e2e_helper window_probe OpenGL SaverWindow 0 0) || true
e2e_expect "no top-level saver window" "$absent" = absent

# A second in which it must not end by itself.
sleep 1
kill -0 "$SCR_PID" || e2e_fail "the preview ended by itself"
if [ "$ending" = kill ]; then
    kill -KILL "$parent_pid"
else
    e2e_helper post_message "$parent" 16 || e2e_fail "could not close the parent"
fi
e2e_wait_exit "$SCR_PID" 15
e2e_expect "saver exit code after the parent went ($ending)" "$E2E_EXIT" -eq 0
e2e_wait_exit "$parent_pid" 15
e2e_log "parent helper ended with status $E2E_EXIT"
[ "$ending" = kill ] || e2e_expect "parent helper exit code" "$E2E_EXIT" -eq 0
absent=$(e2e_helper window_probe OpenGL SaverWindow 0 0) || true
e2e_expect "no saver window left" "$absent" = absent
