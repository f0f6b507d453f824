#!/usr/bin/env bash
# /a HWND: the system's password change, one case per run:
#   change_password.sh CASE
# The stand-in MPR.DLL replaces Wine's own in the prefix's system directory and logs each call.
source "$(dirname "$0")/lib.sh"
case_name=${1:?case}
e2e_begin "change_password_$case_name" 320x240
source "$(dirname "$0")/dismissal_lib.sh"

stubs=$VORLANE_DISMISSAL_TOOLS/stubs
export VORLANE_STUB_LOG=$E2E_WORK/mpr.log
calls() { if [ -f "$VORLANE_STUB_LOG" ]; then wc -l <"$VORLANE_STUB_LOG"; else echo 0; fi; }

# Wine prefers its built-in MPR.DLL; "n" makes it load the file, "" makes the library missing.
use_mpr() {  # n | (empty)
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mpr=$1"
}

# The program shows nothing and waits for nothing: it ends by itself, with 0.
run_change_password() {  # HANDLE
    e2e_start_scr /a "$1"
    e2e_wait_exit "$SCR_PID" 30
    e2e_expect "exit code" "$E2E_EXIT" -eq 0
}

case "$case_name" in
    called)
        cp --remove-destination "$stubs/mpr/MPR.DLL" "$DM_SYSTEM32/mpr.dll"
        use_mpr n
        run_change_password 1234
        e2e_expect "calls" "$(calls)" -eq 1
        line=$(tr -d '\r' <"$VORLANE_STUB_LOG")
        e2e_log "$line"
        e2e_expect "registry key" "$(e2e_field "$line" key)" = SCRSAVE
        e2e_expect "window" "$(e2e_field "$line" window)" = 1234
        e2e_expect "reserved" "$(e2e_field "$line" reserved)" = 0,0
        library=$(echo "${line##* }" | tr '[:upper:]' '[:lower:]')
        e2e_expect "library" "$library" = 'c:\windows\system32\mpr.dll'
        ;;
    absent)
        use_mpr ""
        run_change_password 1234
        ;;
    without-entry)
        cp --remove-destination "$stubs/mpr-without-entry/MPR.DLL" "$DM_SYSTEM32/mpr.dll"
        use_mpr n
        run_change_password 1234
        e2e_expect "log lines" "$(calls)" -eq 1
        e2e_expect "the library was loaded" "$(cut -d' ' -f1 "$VORLANE_STUB_LOG")" = loaded
        ;;
    planted)
        # A copy beside the saver, in the folder it is started from; the system directory
        # keeps Wine's own, which the override forbids.
        folder=$WINEPREFIX/drive_c/saver
        mkdir -p "$folder"
        cp "$VORLANE_SCR" "$stubs/mpr/MPR.DLL" "$folder/"
        VORLANE_SCR=$folder/vorlane.scr
        cd "$folder"
        use_mpr n
        run_change_password 1234
        e2e_expect "calls into the planted copy" "$(calls)" -eq 0
        ;;
    *) e2e_fail "unknown case $case_name" ;;
esac
