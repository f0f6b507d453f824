#!/usr/bin/env bash
# The desktop grows while the saver asks for the password (a platform of the Windows 9x family,
# "Password Delay" 0, the stand-in PASSWORD.CPL holding its prompt up), one way of growing per
# run:
#   password_prompt_resize.sh WAY
#   x-server                 the X server changes its size (xrandr), and Wine sends no message
#   change-display-settings  a Windows program calls ChangeDisplaySettingsEx, and Wine sends
#                            WM_DISPLAYCHANGE
# The display starts at 1024x768 (its largest size is 1280x1024) with a desktop of one colour.
# While the prompt is still up the saver must cover the whole new screen, and a screenshot must
# show no pixel of the desktop in the part the screen gained. Once the prompt accepts, the saver
# ends with exit code 0.
source "$(dirname "$0")/lib.sh"
way=${1:?way}
e2e_begin "password_prompt_resize_$way" 1280x1024
source "$(dirname "$0")/dismissal_lib.sh"
source "$(dirname "$0")/display_change_lib.sh"

grow_by_x_server() { set_screen 1280x1024; }
grow_by_mode_change() {
    e2e_expect "ChangeDisplaySettingsEx" "$(e2e_helper display_mode 1280 1024)" = result=0
    e2e_expect "the display's size" "$(root_size)" = 1280x1024
}

# WAY|how the screen grows
ways=(
    "x-server|grow_by_x_server"
    "change-display-settings|grow_by_mode_change"
)

prompt_up() { e2e_helper window_probe VorlanePasswordPrompt Password 0 0 >/dev/null; }
calls() { if [ -f "$VORLANE_STUB_LOG" ]; then wc -l <"$VORLANE_STUB_LOG"; else echo 0; fi; }
# Screenshots until one shows none of the desktop in the part the screen gained; the saver draws
# no frame while the prompt is up, so the part must be covered by the window itself.
gained_part_covered() {
    local shot=$E2E_WORK/prompt-screen.png count
    e2e_screenshot "$shot"
    count=$(desktop_pixels "$shot" 1280x1024 1024x768)
    [ "$count" -eq 0 ] && return 0
    e2e_log "$count pixels of the desktop show in the part the screen gained"
    cp "$shot" "$E2E_WORK/uncovered.png"
    return 1
}

for entry in "${ways[@]}"; do
    IFS='|' read -r name grow <<<"$entry"
    [ "$name" = "$way" ] || continue
    e2e_reg add 'HKCU\Software\Wine\AppDefaults\vorlane.scr' /v Version /d win98 /f
    cp --remove-destination "$VORLANE_DISMISSAL_TOOLS/stubs/password/PASSWORD.CPL" "$DM_SYSTEM32/"
    export VORLANE_STUB_LOG=$E2E_WORK/password.log VORLANE_PASSWORD_ANSWERS=1
    export VORLANE_PASSWORD_HOLD=$E2E_WORK/answer-now
    dm_set_dword "$DM_SCREEN_SAVERS" "Password Delay" 0
    add_mode 1024x768
    set_screen 1024x768
    xsetroot -solid "$desktop_colour"
    xdotool mousemove 300 300
    dm_start_saver
    e2e_expect "the saver at the start" "$(saver_area)" = "0,0 1024x768"

    xdotool key a
    e2e_wait_until 20 "the password prompt" prompt_up
    e2e_log "ok: the password prompt is up"
    $grow
    e2e_wait_until 20 "the saver at 0,0 1280x1024" saver_covers 1280x1024
    e2e_log "ok: the saver covers 0,0 1280x1024"
    e2e_wait_until 20 "no desktop in the part the screen gained" gained_part_covered
    prompt_up || e2e_fail "the prompt went before the screen was judged"
    e2e_expect "password checks, while the prompt is up" "$(calls)" -eq 0
    e2e_log "ok: no desktop pixel in the part the screen gained, with the prompt up"

    touch "$VORLANE_PASSWORD_HOLD"
    dm_expect_ended "the accepted password"
    e2e_expect "password checks" "$(calls)" -eq 1
    exit 0
done
e2e_fail "unknown way $way"
