#!/usr/bin/env bash
# The full-screen saver follows the desktop's size while it runs, one sequence per run:
#   saver_display_change.sh CASE
# The display starts at 1024x768 (the server's largest size is 1280x1024) with a desktop of one
# colour that the saver never draws. After every change of the size the saver window stands at
# (0, 0) at the new size, a screenshot shows none of the desktop's pixels, and the pattern is
# centred on the new screen. A screen that shrinks past the pointer makes the X server move the
# pointer inside it: that move is the system's, not the user's, and must not end the saver. At
# the end the threshold counts from where the pointer then stands: a move of the threshold on
# both axes leaves the saver running, and a move to the far corner of the screen, past it, ends
# the saver with status 0.
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "display_change_$case_name" 1280x1024
source "$(dirname "$0")/dismissal_lib.sh"
source "$(dirname "$0")/display_change_lib.sh"

threshold=50

# CASE|where the pointer stands at the start|the sizes the screen takes, one after another,
# while the saver runs|where the pointer then stands
cases=(
    "grow|300,300|1280x1024|300,300"
    "grow-shrink|300,300|1280x1024 800x600|300,300"
    "grow-shrink-grow|300,300|1280x1024 800x600 1280x1024|300,300"
    "shrink-moves-pointer|1000,300|800x600|799,300"
)

pointer() { xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1,\2/'; }

for entry in "${cases[@]}"; do
    IFS='|' read -r name start_pointer sizes end_pointer <<<"$entry"
    [ "$name" = "$case_name" ] || continue
    add_mode 1024x768
    add_mode 800x600
    set_screen 1024x768
    xsetroot -solid "$desktop_colour"
    dm_set_dword "$DM_SCREEN_SAVERS" "Mouse Threshold" "$threshold"
    xdotool mousemove "${start_pointer%,*}" "${start_pointer#*,}"
    e2e_start_scr /s
    e2e_helper window_probe OpenGL SaverWindow 0 20000 >/dev/null || e2e_fail "no saver window"
    e2e_expect "the system's screen at the start" "$(system_screen)" = 1024x768
    e2e_expect "the saver at the start" "$(saver_area)" = "0,0 1024x768"
    e2e_focus SaverWindow
    e2e_expect_drawing 0 20
    e2e_wait_until 20 "no desktop at 1024x768" no_desktop_showing 1024x768
    size=1024x768
    for size in $sizes; do
        set_screen "$size"
        e2e_wait_until 20 "the system's screen at $size" system_screen_is "$size"
        e2e_wait_until 20 "the saver at 0,0 $size" saver_covers "$size"
        e2e_log "ok: the saver covers 0,0 $size"
        e2e_wait_until 20 "no desktop at $size" no_desktop_showing "$size"
        e2e_log "ok: no desktop pixel at $size"
        e2e_expect_kaleidoscope "$E2E_WORK/kaleidoscope-$size.png"
    done
    kill -0 "$SCR_PID" 2>/dev/null || e2e_fail "the saver ended with the change of size"
    e2e_expect "the pointer after the changes" "$(pointer)" = "$end_pointer"
    x=${end_pointer%,*}
    y=${end_pointer#*,}
    xdotool mousemove $((x - threshold)) $((y + threshold))
    dm_expect_running "a move of the threshold from where the pointer stands after the changes"
    xdotool mousemove $((${size%x*} - 10)) $((${size#*x} - 10))
    e2e_wait_exit "$SCR_PID" 40
    e2e_expect "exit code after a move in the far corner" "$E2E_EXIT" -eq 0
    exit 0
done
e2e_fail "unknown case $case_name"
