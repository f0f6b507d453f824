#!/usr/bin/env bash
# "UseMirrors" stored as 0: the single wedge, unmirrored and drawn once, so the picture is
# far from its own mirror image and the top of the upper left shows only the background: the
# unclipped cards sit at heights of at most 0 with a half-diagonal of at most 2.1 units, so
# even the nearest one stays below the top 180 rows of a 1280 × 1024 screen.
source "$(dirname "$0")/lib.sh"
e2e_begin saver_without_mirrors

e2e_reg add 'HKCU\Software\Talvo\Corrow Saver' /v UseMirrors /t REG_DWORD /d 0 /f
e2e_start_scr /s
probe=$(e2e_helper window_probe OpenGL SaverWindow 0 15000) || e2e_fail "no saver window: $probe"
sleep 1
e2e_screenshot "$E2E_WORK/saver.png"
kill -0 "$SCR_PID" || e2e_fail "the saver ended by itself"

e2e_expect_below "mirror difference" 0.05 "$(e2e_mirror_difference "$E2E_WORK/saver.png" 640)"
e2e_expect_below "spread in the upper left" "$(e2e_spread "$E2E_WORK/saver.png" 400x170+140+12)" 0.08
