#!/usr/bin/env bash
# A preview that cannot be seen draws nothing: while its settings page is out of sight the
# saver uses almost no CPU, and once the page is back the preview's own picture changes again.
# One way of going out of sight per run:
#   preview_hidden.sh WAY
#   hide        the parent window is hidden (SW_HIDE), then shown (SW_SHOW)
#   minimize    the parent window is minimised (SW_MINIMIZE), then restored (SW_RESTORE)
#   off-screen  the parent window is moved beyond every screen, still visible, then back
#   zero-size   the preview's parent, a child area of the page, is sized 0 by 0, then back
source "$(dirname "$0")/lib.sh"
way=${1:?way}
e2e_begin "preview_hidden_$way"

# The size of a settings page's preview where a hidden one was seen drawing at over a third of a
# core.
size=729x546
wm_app=32768
show=$wm_app
move=$((wm_app + 1))
resize=$((wm_app + 2))

# WAY|the parent's kind|the message that takes it away|what the parent then is|the message
# that brings it back|what it then is
ways=(
    "hide|destroy|$show 0|visible=0|$show 5|visible=1"
    "minimize|destroy|$show 6|minimized=1|$show 9|minimized=0"
    "off-screen|destroy|$move 3000 3000|at=3000,3000|$move 40 30|at=40,30"
    "zero-size|nested|$resize 0 0|size=0x0|$resize ${size%x*} ${size#*x}|size=$size"
)

# What the tests ask of the parent window, as words of the form key=value.
parent_state() {
    local line style
    line=$(e2e_helper window_probe --handle "$PARENT") || return 1
    style=$(e2e_field "$line" style)
    echo "visible=$(e2e_field "$line" visible) minimized=$(((style >> 29) & 1))" \
        "at=$(e2e_field "$line" x),$(e2e_field "$line" y)" \
        "size=$(e2e_field "$line" width)x$(e2e_field "$line" height)"
}
parent_is() { [[ " $(parent_state) " == *" $1 "* ]]; }

for entry in "${ways[@]}"; do
    IFS='|' read -r name kind away away_state back back_state <<<"$entry"
    [ "$name" = "$way" ] || continue
    e2e_start_parent "${size%x*}" "${size#*x}" "$kind"
    e2e_start_scr /p "$PARENT"
    probe=$(e2e_helper window_probe OpenGL SaverWindow "$PARENT" 15000) ||
        e2e_fail "no child saver window: $probe"
    e2e_log "$probe"
    e2e_log "the parent: $(parent_state)"

    # Seen, the preview draws at well over a tenth of a core: the bound that the unseen one is
    # told from.
    e2e_expect_drawing 0.05 30 "$size"
    e2e_expect_cpu "the seen preview's CPU" "$SCR_PID" above 0.10 2 120

    # shellcheck disable=SC2086 # the message and its parameters are words of their own
    e2e_helper post_message "$PARENT" $away || e2e_fail "could not post to the parent"
    e2e_wait_until 20 "the parent out of sight ($away_state)" parent_is "$away_state"
    e2e_log "the parent: $(parent_state)"
    e2e_expect_cpu "the unseen preview's CPU" "$SCR_PID" below 0.03 4 120
    kill -0 "$SCR_PID" || e2e_fail "the preview ended while out of sight"

    # shellcheck disable=SC2086
    e2e_helper post_message "$PARENT" $back || e2e_fail "could not post to the parent"
    e2e_wait_until 20 "the parent in sight again ($back_state)" parent_is "$back_state"
    e2e_expect_drawing 0.05 30 "$size"
    e2e_expect_cpu "the preview's CPU, seen again" "$SCR_PID" above 0.10 2 120

    e2e_helper post_message "$PARENT" 16 || e2e_fail "could not close the parent"
    e2e_wait_exit "$SCR_PID" 15
    e2e_expect "saver exit code after the parent went" "$E2E_EXIT" -eq 0
    exit 0
done
e2e_fail "unknown way $way"
