# The installed savers run until they have drawn, for the package tests (sourced): the X11 hack
# on a private X server's root window, then SIGTERM; the Wayland saver on a headless sway of its
# own (by SHOW_ON_SWAY), every output covered, then SIGTERM. The caller gives source_dir, work,
# show_on_sway, the pids array (killed at its exit), fail and poll.
#   run_installed_savers X11_SAVER WAYLAND_SAVER
run_installed_savers() {
    local saver=$1
    local wayland_saver=$2
    # The installed saver on a private X server, on its root window, until it has drawn: the
    # server's bare root shows one or two colours, a drawn kaleidoscope thousands.
    if [ -x "$saver" ]; then
        source "$source_dir/tools/virtual-display.sh"
        start_virtual_display "$work"
        pids+=("$VIRTUAL_DISPLAY_PID")
        "$saver" -root >"$work/saver.out" 2>"$work/saver.err" </dev/null &
        saver_pid=$!
        pids+=("$saver_pid")
        # Our child stays a zombie until it is waited for, so kill -0 cannot tell.
        saver_running() {
            [ -r "/proc/$saver_pid/stat" ] && [ "$(cut -d' ' -f3 "/proc/$saver_pid/stat")" != Z ]
        }
        drawn() {
            saver_running || return 0  # ended early: judged below
            [ "$(import -window root -format %k info: 2>/dev/null || echo 0)" -ge 16 ]
        }
        started=$SECONDS
        poll 120 drawn || fail "the installed saver drew nothing in 120 s"
        echo "the installed saver drew $(import -window root -format %k info: 2>/dev/null) colours within $((SECONDS - started)) s"
        if saver_running; then
            kill -TERM "$saver_pid"
            # It ends by the signal, or with 0 after its clean teardown; either way it ends.
            poll 60 eval '! saver_running' || fail "still running after SIGTERM"
            status=0
            wait "$saver_pid" || status=$?
            [ "$status" -eq 0 ] || [ "$status" -eq $((128 + 15)) ] || fail "ended with status $status"
        else
            status=0
            wait "$saver_pid" || status=$?
            fail "the installed saver ended by itself with status $status"
        fi
        [ ! -s "$work/saver.err" ] || fail "the saver wrote errors: $(cat "$work/saver.err")"
    fi

    # The installed Wayland saver on a headless sway: every output covered, then death by SIGTERM.
    if [ -x "$wayland_saver" ]; then
        mkdir -p "$work/wayland"
        if "$show_on_sway" "$work/wayland" "$wayland_saver" >"$work/wayland.log" 2>&1; then
            echo "the installed Wayland saver covered both outputs of a headless sway"
        else
            fail "the installed Wayland saver on sway: $(cat "$work/wayland.log")"
        fi
    fi
}
