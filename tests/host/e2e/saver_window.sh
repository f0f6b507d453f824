#!/usr/bin/env bash
# /s: a full-screen top-level window over the whole (odd-sized) screen that, after a second,
# shows a kaleidoscope: not one flat colour, and the same when mirrored about the centre.
source "$(dirname "$0")/lib.sh"
e2e_begin saver_window 1152x864

e2e_start_scr /s
probe=$(e2e_helper window_probe OpenGL SaverWindow 0 15000) || e2e_fail "no saver window: $probe"
e2e_log "$probe"
e2e_expect_window_area "$probe" 0 0 1152 864
e2e_expect "parent" "$(e2e_field "$probe" parent)" -eq 0
style=$(e2e_field "$probe" style)
e2e_expect "WS_POPUP and WS_VISIBLE" "$((style & 0x90000000))" -eq $((0x90000000))
e2e_expect "not WS_CHILD" "$((style & 0x40000000))" -eq 0

e2e_expect_kaleidoscope "$E2E_WORK/saver.png"
