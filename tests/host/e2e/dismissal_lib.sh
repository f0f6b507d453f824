# Helpers shared by the dismissal, password and configuration-dialog tests; sourced after
# lib.sh. VORLANE_DISMISSAL_TOOLS is the folder holding dismissal_probe.exe and stubs/.
: "${VORLANE_DISMISSAL_TOOLS:?}"

# The pointer starts in the middle of the display; the saver takes that as its anchor.
DM_WIDTH=320
DM_HEIGHT=240
DM_CENTER_X=$((DM_WIDTH / 2))
DM_CENTER_Y=$((DM_HEIGHT / 2))
DM_THRESHOLD=20
DM_SCREEN_SAVERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Screen Savers'
DM_OWN_KEY='HKCU\Software\Talvo\Corrow Saver'
DM_SYSTEM32=$WINEPREFIX/drive_c/windows/system32

# A probe that fails says so, with its status: a caller that only takes its output would
# otherwise end the test without a word.
dm_probe() {
    local status=0
    e2e_wine "$VORLANE_DISMISSAL_TOOLS/dismissal_probe.exe" "$@" || status=$?
    [ "$status" -eq 0 ] || e2e_log "dismissal_probe $* failed with status $status"
    return "$status"
}

dm_set_dword() {  # KEY NAME VALUE
    e2e_reg add "$1" /v "$2" /t REG_DWORD /d "$3" /f
}

# The stored value as reg.exe prints it (e.g. "REG_DWORD 0x1"), or "absent".
dm_query() {  # KEY NAME
    local line
    line=$(e2e_wine reg query "$1" /v "$2" 2>/dev/null | grep -i " $2 ") || {
        echo absent
        return 0
    }
    # shellcheck disable=SC2086
    set -- $line
    echo "${@: -2}"
}

# Leaves KEY (under HKCU) readable but not writable, as an administrator's lock-down would, and
# checks that it took. The helper that made the change keeps running until the test ends, for
# Wine holds the change only while the prefix's wineserver runs.
dm_read_only() {  # KEY
    local name=${1#HKCU\\} out=$E2E_WORK/read-only.out _
    "$E2E_WINE" "$VORLANE_HELPERS/registry_access.exe" read-only "$name" </dev/null >"$out" \
        2>>"$E2E_WORK/wine.log" &
    E2E_PIDS+=($!)
    for _ in $(seq 200); do
        grep -q read-only "$out" && break
        kill -0 "$!" 2>/dev/null || e2e_fail "could not make $1 read-only"
        sleep 0.1
    done
    grep -q read-only "$out" || e2e_fail "$1 did not become read-only"
    e2e_expect "access to $1" "$(e2e_helper registry_access probe "$name")" = \
        "all=denied query=granted"
}

# Gives the window the keyboard focus, as the system does for a program it starts.
dm_focus() { e2e_focus "$@"; }

dm_start_saver() {  # [MOUSE THRESHOLD | stored]
    [ "${1:-}" = stored ] || dm_set_dword "$DM_SCREEN_SAVERS" "Mouse Threshold" "${1:-$DM_THRESHOLD}"
    e2e_start_scr /s
    local probe
    probe=$(e2e_helper window_probe OpenGL SaverWindow 0 20000) || e2e_fail "no saver window"
    SAVER_HWND=$(e2e_field "$probe" hwnd)
    dm_focus SaverWindow
    # The window has taken its anchor; once it draws after the focus came, its loop has taken
    # the focus in too.
    e2e_expect_drawing 0 20
}

dm_expect_ended() {  # WHAT
    e2e_wait_exit "$SCR_PID" 40
    e2e_expect "$1: exit code" "$E2E_EXIT" -eq 0
}

# A dismissal destroys the window while handling the input, so two seconds without a change
# mean the input was refused.
dm_expect_running() {  # WHAT
    if dm_probe gone OpenGL SaverWindow 2000; then e2e_fail "$1: the saver window went"; fi
    kill -0 "$SCR_PID" 2>/dev/null || e2e_fail "$1: the saver ended"
    e2e_log "ok: $1: still running"
}
