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

# The screen is black, and so symmetric, until the first frame: screenshots until one is not,
# and every one of them keeps the top of the upper left to the background.
shot=$E2E_WORK/saver.png
deadline=$((SECONDS + 30))
while :; do
    e2e_screenshot "$shot"
    kill -0 "$SCR_PID" || e2e_fail "the saver ended by itself"
    spread=$(e2e_spread "$shot" 400x170+140+12)
    awk -v s="$spread" 'BEGIN { exit !(s < 0.08) }' ||
        e2e_fail "spread in the upper left: got $spread, expected below 0.08"
    difference=$(e2e_mirror_difference "$shot" 640)
    awk -v d="$difference" 'BEGIN { exit !(d > 0.05) }' && break
    [ "$SECONDS" -lt "$deadline" ] ||
        e2e_fail "mirror difference: got $difference, expected above 0.05"
    sleep 0.2
done
e2e_log "ok: spread in the upper left ($spread < 0.08)"
e2e_log "ok: mirror difference ($difference > 0.05)"
