#!/usr/bin/env bash
# /c: the configuration dialog and what it stores, one case per run:
#   config_dialog.sh CASE
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "config_dialog_$case_name" 640x480
source "$(dirname "$0")/dismissal_lib.sh"

title="Config dialog"
box=1001

click_control() {  # ID
    local at
    at=$(dm_probe center "$title" "$1") || e2e_fail "no control $1"
    # shellcheck disable=SC2086
    xdotool mousemove $at click 1
}
expect_box() {  # STATE WHAT
    e2e_expect "$2" "$(dm_probe check "$title" "$box")" -eq "$1"
}
toggle() {
    local before
    before=$(dm_probe check "$title" "$box") || e2e_fail "no box to read before the click"
    click_control "$box"
    expect_box $((1 - before)) "the box after a click"
}
close_box() { e2e_helper post_message "$dialog_hwnd" 274 61536 || e2e_fail "no SC_CLOSE"; }

# CASE:stored value (- for none):steps:box when opened:stored afterwards. A case named
# read-only-... finds its key readable but not writable: the stored value still shows, and OK,
# whose store then fails, closes the dialog all the same.
cases=(
    "enter-unset:-:xdotool key Return:1:REG_DWORD 0x1"
    "ok-untouched-zero:0:click_control 1:0:REG_DWORD 0x0"
    "ok-untouched-other:7:click_control 1:1:REG_DWORD 0x1"
    "toggle-ok:-:toggle; click_control 1:1:REG_DWORD 0x0"
    "toggle-enter-zero:0:toggle; xdotool key Return:0:REG_DWORD 0x1"
    "escape:-:toggle; xdotool key Escape:1:absent"
    "cancel:0:toggle; click_control 2:0:REG_DWORD 0x0"
    "close-box:-:toggle; close_box:1:absent"
    "read-only-toggle-ok:0:toggle; click_control 1:0:REG_DWORD 0x0"
)

for entry in "${cases[@]}"; do
    IFS=: read -r name stored steps opened afterwards <<<"$entry"
    [ "$name" = "$case_name" ] || continue
    [ "$stored" = - ] || dm_set_dword "$DM_OWN_KEY" UseMirrors "$stored"
    case "$name" in read-only-*) dm_read_only "$DM_OWN_KEY" ;; esac
    e2e_start_scr /c
    probe=$(e2e_helper window_probe "#32770" "$title" 0 20000) || e2e_fail "no dialog: $probe"
    dialog_hwnd=$(e2e_field "$probe" hwnd)
    dm_focus "$title"
    expect_box "$opened" "the box as opened"
    eval "$steps"
    e2e_wait_exit "$SCR_PID" 30
    e2e_expect "exit code" "$E2E_EXIT" -eq 0
    e2e_expect "stored UseMirrors" "$(dm_query "$DM_OWN_KEY" UseMirrors)" = "$afterwards"
    exit 0
done
e2e_fail "unknown case $case_name"
