#!/usr/bin/env bash
# The preview follows its parent's size: the settings page's preview area (a child window of
# the page, as parent_window's "nested" kind makes it) starts at one size, then the page and the
# area are sized anew while the preview runs, one change per run:
#   preview_resized.sh CASE
# The preview must start at the area's size, take the new one at (0, 0) of the area, and draw
# there; then the page's close ends it with exit code 0.
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "preview_resized_$case_name"

wm_app=32768
resize=$((wm_app + 2))

# CASE|the area's size at the start|its size afterwards
cases=(
    "from-zero|0x0|729x546"
    "grow|320x240|729x546"
    "shrink|729x546|320x240"
)

size_of() {  # HWND [PARENT]: WIDTHxHEIGHT at X,Y
    local probe
    if [ $# -gt 1 ]; then
        probe=$(e2e_helper window_probe OpenGL SaverWindow "$2" 0) || return 1
    else
        probe=$(e2e_helper window_probe --handle "$1") || return 1
    fi
    echo "$(e2e_field "$probe" width)x$(e2e_field "$probe" height) at $(e2e_field "$probe" x),$(e2e_field "$probe" y)"
}
area_is() { [ "$(size_of "$PARENT")" = "$1 at 0,0" ]; }
preview_is() { [ "$(size_of - "$PARENT")" = "$1 at 0,0" ]; }

resize() {  # HWND WIDTHxHEIGHT
    e2e_helper post_message "$1" "$resize" "${2%x*}" "${2#*x}" || e2e_fail "could not size $1"
}

for entry in "${cases[@]}"; do
    IFS='|' read -r name start_size new_size <<<"$entry"
    [ "$name" = "$case_name" ] || continue
    e2e_start_parent "${start_size%x*}" "${start_size#*x}" nested
    page=$(e2e_field "$(e2e_helper window_probe VorlanePreviewParent "Preview parent" 0 20000)" hwnd)
    e2e_expect "the area at the start" "$(size_of "$PARENT")" = "$start_size at 0,0"
    e2e_start_scr /p "$PARENT"
    probe=$(e2e_helper window_probe OpenGL SaverWindow "$PARENT" 15000) ||
        e2e_fail "no child saver window: $probe"
    e2e_log "$probe"
    e2e_expect "the preview at the start" "$(size_of - "$PARENT")" = "$start_size at 0,0"
    [ "$start_size" = 0x0 ] || e2e_expect_drawing 0.05 30 "$start_size"

    # The page grows or shrinks round its area, as the area's own room in a settings page.
    resize "$page" "$((${new_size%x*} + 64))x$((${new_size#*x} + 96))"
    resize "$PARENT" "$new_size"
    e2e_wait_until 20 "the area at $new_size" area_is "$new_size"
    e2e_wait_until 20 "the preview at $new_size" preview_is "$new_size"
    e2e_log "ok: the preview follows its parent to $new_size"
    e2e_expect_drawing 0.05 30 "$new_size"

    e2e_helper post_message "$page" 16 || e2e_fail "could not close the page"
    e2e_wait_exit "$SCR_PID" 15
    e2e_expect "saver exit code after the page went" "$E2E_EXIT" -eq 0
    exit 0
done
e2e_fail "unknown case $case_name"
