#!/usr/bin/env bash
# A preview that cannot be seen draws nothing: while its settings page is hidden or minimised
# the saver uses almost no CPU, and once the page is shown again it draws again. One way of
# going out of sight per run:
#   preview_hidden.sh WAY
#   hide       the parent window is hidden (SW_HIDE), then shown (SW_SHOW)
#   minimize   the parent window is minimised (SW_MINIMIZE), then restored (SW_RESTORE)
source "$(dirname "$0")/lib.sh"
way=${1:?way}
e2e_begin "preview_hidden_$way"

# The show commands, and what the parent's style shows once each is done: WS_VISIBLE cleared
# and set again, WS_MINIMIZE set and cleared again.
case "$way" in
    hide) away=0 back=5 mask=$((0x10000000)) away_style=0 back_style=$((0x10000000)) ;;
    minimize) away=6 back=9 mask=$((0x20000000)) away_style=$((0x20000000)) back_style=0 ;;
    *) e2e_fail "unknown way $way" ;;
esac
wm_app=32768

# The size of a settings page's preview where a hidden one was seen drawing at over a third of a
# core.
e2e_start_parent 729 546
e2e_start_scr /p "$PARENT"
probe=$(e2e_helper window_probe OpenGL SaverWindow "$PARENT" 15000) ||
    e2e_fail "no child saver window: $probe"
e2e_log "$probe"

parent_style_is() {  # STYLE (under the mask)
    local line
    line=$(e2e_helper window_probe VorlanePreviewParent "Preview parent" 0 0) || return 1
    [ $(($(e2e_field "$line" style) & mask)) -eq "$1" ]
}

# A preview's frames are judged by the work they take, not by screenshots: Wine draws OpenGL in a
# child of another program's window off screen, and the display shows none of it. Seen, it
# draws at well over a tenth of a core: the bound that the unseen one is told from.
e2e_expect_cpu "the seen preview's CPU" "$SCR_PID" above 0.10 2 120

e2e_helper post_message "$PARENT" "$wm_app" "$away" || e2e_fail "could not post to the parent"
e2e_wait_until 20 "the parent out of sight ($way)" parent_style_is "$away_style"
e2e_expect_cpu "the unseen preview's CPU" "$SCR_PID" below 0.03 4 120
kill -0 "$SCR_PID" || e2e_fail "the preview ended while out of sight"

e2e_helper post_message "$PARENT" "$wm_app" "$back" || e2e_fail "could not post to the parent"
e2e_wait_until 20 "the parent in sight again" parent_style_is "$back_style"
e2e_expect_cpu "the preview's CPU, seen again" "$SCR_PID" above 0.10 2 120

e2e_helper post_message "$PARENT" 16 || e2e_fail "could not close the parent"
e2e_wait_exit "$SCR_PID" 15
e2e_expect "saver exit code after the parent went" "$E2E_EXIT" -eq 0
