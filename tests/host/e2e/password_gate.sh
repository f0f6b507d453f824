#!/usr/bin/env bash
# The password gate after the grace period, on a platform of the Windows 9x family (Wine's
# per-program Version setting) with "Password Delay" 0, one case per run:
#   password_gate.sh CASE
# The stand-in PASSWORD.CPL logs each call with what it saw and answers from
# VORLANE_PASSWORD_ANSWERS.
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "password_$case_name" 320x240
source "$(dirname "$0")/dismissal_lib.sh"

stub=$VORLANE_DISMISSAL_TOOLS/stubs/password/PASSWORD.CPL
export VORLANE_STUB_LOG=$E2E_WORK/password.log
x=$DM_CENTER_X
y=$DM_CENTER_Y
t=$DM_THRESHOLD

platform() {  # win98 | nt
    [ "$1" = nt ] || e2e_reg add 'HKCU\Software\Wine\AppDefaults\vorlane.scr' /v Version /d "$1" /f
}
calls() { if [ -f "$VORLANE_STUB_LOG" ]; then wc -l <"$VORLANE_STUB_LOG"; else echo 0; fi; }
call_line() { sed -n "${1}p" "$VORLANE_STUB_LOG" | tr -d '\r'; }

expect_call() {  # N ANSWER
    local line
    line=$(call_line "$1")
    e2e_log "call $1: $line"
    e2e_expect "call $1 gets the saver window" "$(e2e_field "$line" saver-window)" = yes
    e2e_expect "call $1 sees the arrow" "$(e2e_field "$line" cursor)" = arrow
    e2e_expect "call $1 answers" "$(e2e_field "$line" answer)" = "$2"
    case "$line" in
        *'C:\windows\system32\PASSWORD.CPL') e2e_log "ok: call $1 from the system directory" ;;
        *) e2e_fail "call $1 from the wrong library: $line" ;;
    esac
}

press_key_and_end() {  # WHAT EXPECTED_CALLS
    xdotool key a
    dm_expect_ended "$1"
    e2e_expect "$1: password checks" "$(calls)" -eq "$2"
}

dm_set_dword "$DM_SCREEN_SAVERS" "Password Delay" 0
case "$case_name" in
    refused)
        # A refusal, then the cursor jumps during the check, as a hand on the mouse would;
        # movement then counts from where it landed, and the second check lets the saver go.
        platform win98
        cp --remove-destination "$stub" "$DM_SYSTEM32/"
        export VORLANE_PASSWORD_ANSWERS=01 VORLANE_PASSWORD_CURSOR_JUMP=60,0
        dm_start_saver
        xdotool key a
        dm_expect_running "after a refused password"
        e2e_expect "password checks" "$(calls)" -eq 1
        expect_call 1 0
        e2e_expect "cursor after the refusal" "$(dm_probe cursor)" = hidden
        xdotool mousemove $((x + 60 + t)) $((y + t))
        dm_expect_running "a move of the threshold from the new anchor"
        e2e_expect "password checks" "$(calls)" -eq 1
        xdotool mousemove $((x + 60 + t + 1)) $((y + t))
        dm_expect_ended "a move beyond the threshold from the new anchor"
        e2e_expect "password checks" "$(calls)" -eq 2
        expect_call 2 1
        ;;
    accepted)
        platform win98
        cp --remove-destination "$stub" "$DM_SYSTEM32/"
        export VORLANE_PASSWORD_ANSWERS=1
        dm_start_saver
        press_key_and_end "an accepted password" 1
        expect_call 1 1
        ;;
    absent)
        platform win98
        dm_start_saver
        press_key_and_end "no password library" 0
        ;;
    nt)
        platform nt
        cp --remove-destination "$stub" "$DM_SYSTEM32/"
        export VORLANE_PASSWORD_ANSWERS=0
        dm_start_saver
        press_key_and_end "an NT platform" 0
        ;;
    grace)
        platform win98
        cp --remove-destination "$stub" "$DM_SYSTEM32/"
        export VORLANE_PASSWORD_ANSWERS=0
        e2e_reg delete "$DM_SCREEN_SAVERS" /v "Password Delay" /f
        dm_start_saver
        press_key_and_end "within the default 15 s" 0
        ;;
    planted)
        # A refusing copy beside the saver, in the folder it is started from, and none in the
        # system directory: the saver must not find it.
        platform win98
        folder=$WINEPREFIX/drive_c/saver
        mkdir -p "$folder"
        cp "$VORLANE_SCR" "$stub" "$folder/"
        VORLANE_SCR=$folder/vorlane.scr
        cd "$folder"
        export VORLANE_PASSWORD_ANSWERS=0
        dm_start_saver
        press_key_and_end "a library planted beside the saver" 0
        ;;
    *) e2e_fail "unknown case $case_name" ;;
esac
