#!/usr/bin/env bash
# Hostile window messages against the full-screen saver, one case per run:
#   hostile_messages.sh CASE
# Each case floods the saver window with posted messages (or changes the display mode, or
# moves the window away) that must not end it; the saver must go on drawing in its window of
# the original size at (0, 0), and then the case's dismissal must end it once, with exit code 0
# and no crash.
# shellcheck disable=SC2054 # message_storm takes MESSAGE,WPARAM,LPARAM as one word
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "hostile_$case_name" 320x240

screen_savers='HKCU\Software\Microsoft\Windows\CurrentVersion\Screen Savers'
key_a=0x100,0x41,0x1e0001

# Posted input and activation that dismiss nothing: a wheel turn, a key release, system keys
# (Alt+F4, F10, Alt), activation gained, WM_SETCURSOR, a mouse move whose own coordinates are
# far away while the cursor stays put, and messages the saver does not know.
input_flood=(0x20a,0x780000 0x101,0x41,0xc01e0001 0x104,0x73,0x203e0001 0x105,0x79,0xc0440001
             0x105,0x12,0xc0380001 0x6,1 0x6,2 0x6,0x10001 0x1c,1 0x86,1 0x20,0,0x2000001
             0x200,0,0x00c800fa 0x0 0x400 0x8000 0xc123 0xffff)
# SC_SCREENSAVE and SC_CLOSE; SC_CLOSE with a low bit set goes on to the default handling,
# which only sends a WM_CLOSE the saver did not ask for.
sys_commands=(0x112,0xf140 0x112,0xf060 0x112,0xf061)

storm() {  # ROUNDS MESSAGE...
    local report status=0
    report=$(e2e_helper message_storm "$@") || status=$?
    e2e_log "message_storm $1 rounds of $(($# - 1)): $report"
    [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || e2e_fail "message_storm failed ($status)"
}

# To a smaller mode and back, with the system's notice posted as well.
change_display_mode() {
    xrandr --newmode 256x192 1 256 256 256 256 192 192 192 192
    xrandr --addmode screen 256x192
    xrandr --output screen --mode 256x192
    storm 100 0x7e,24,0x00c00100
    e2e_wait_until 20 "the system's screen at 256x192" saver_screen_is 256x192
    e2e_expect "screen width after the switch" "$(saver_screen)" = 256x192
    xrandr --output screen --mode 320x240
    storm 100 0x7e,24,0x00f00140
}

# Another program moves the saver window half off the screen, uncovering the desktop's top left;
# it must come back over the primary screen and go on drawing there. (Moved off every screen,
# the window would lose the keyboard focus under Wine, which unmaps it, and that ends the saver.)
move_away() {
    local hwnd
    hwnd=$(e2e_field "$(e2e_helper window_probe OpenGL SaverWindow 0 1000)" hwnd)
    e2e_expect "the saver window moved away" "$(e2e_helper move_window "$hwnd" 160 120)" = moved
}

# CASE|Password Delay|what must not end the saver|the dismissal
cases=(
    "input-flood|0|storm 1000 ${input_flood[*]}|storm 1 $key_a"
    "close-storm|0|storm 5000 0x10|storm 1 $key_a"
    "syscommand|0|storm 2000 ${sys_commands[*]}|storm 1 $key_a"
    "quit-destroy|0|storm 500 0x2 0x12|storm 1 $key_a"
    "display-mode|0|change_display_mode|storm 1 $key_a"
    "moved-away|0|move_away|storm 1 $key_a"
    "close-after-dismissal|0||storm 1 $key_a $(printf '0x10 %.0s' {1..3000})"
    "close-after-dismissal-grace|600||storm 1 $key_a $(printf '0x10 %.0s' {1..3000})"
)

saver_screen() { e2e_field "$(e2e_helper window_probe OpenGL SaverWindow)" screen; }
saver_screen_is() { [ "$(saver_screen)" = "$1" ]; }

# A crash stops in Wine's debugger rather than ending the process.
expect_no_crash() {
    if grep -Ei 'unhandled|page fault|backtrace' "$E2E_WORK/scr.log"; then
        e2e_fail "the saver crashed"
    fi
}

# The saver serves the queued messages before it draws again, which takes a while after a storm.
expect_running_and_drawing() {
    e2e_expect_drawing 0.05 20
    expect_no_crash
    kill -0 "$SCR_PID" 2>/dev/null || e2e_fail "the saver ended"
    local probe
    probe=$(e2e_helper window_probe OpenGL SaverWindow 0 1000) || e2e_fail "the saver window went"
    e2e_expect "window position" "$(e2e_field "$probe" x),$(e2e_field "$probe" y)" = 0,0
    e2e_expect "window size" "$(e2e_field "$probe" width)x$(e2e_field "$probe" height)" = 320x240
}

for entry in "${cases[@]}"; do
    IFS='|' read -r name delay hostile dismissal <<<"$entry"
    [ "$name" = "$case_name" ] || continue
    e2e_reg add "$screen_savers" /v "Password Delay" /t REG_DWORD /d "$delay" /f
    e2e_start_scr /s
    e2e_helper window_probe OpenGL SaverWindow 0 20000 >/dev/null || e2e_fail "no saver window"
    e2e_focus SaverWindow
    e2e_expect_drawing 0 20
    if [ -n "$hostile" ]; then
        $hostile
        expect_running_and_drawing
    fi
    $dismissal
    e2e_wait_exit "$SCR_PID" 10
    e2e_expect "exit code" "$E2E_EXIT" -eq 0
    expect_no_crash
    exit 0
done
e2e_fail "unknown case $case_name"
