#!/usr/bin/env bash
# The Wayland saver's main checks on Debian 13's heavier desktops, outside the default suite
# (they pull in about a gigabyte more): KDE Plasma 6's kwin_wayland --virtual and GNOME 48's
# mutter --headless, each in a throw-away copy of the Debian 13 root with the package of a
# native build installed, and wayfire 0.9 tried. The desktops are installed once into a layer
# kept beside the root ($VORLANE_CACHE/debian13-desktops, remade when the root or the list
# changes). What passes is noted for the README's table (tools/tested-desktops.sh).
#   tools/test-desktops.sh [BUILD_DIR]      (default build/native, built and with its suite run)
# The checks, on each: the saver draws (its frames counted at eglSwapBuffers) on a surface of
# the output's full size, dies by SIGTERM, --wallpaper draws or is refused in one line where
# there is no layer shell, --desktop says in one line that there is no screen copy and draws
# the carried pictures, the README's swayidle line starts it where the desktop has
# ext-idle-notify, and the compositor killed at moments of its first seconds ends it with
# status 1 and one line. Neither desktop offers the virtual pointer and keyboard or the screen
# copy that the suite's input and picture checks need.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/wine-env.sh"
build=$(realpath "${1:-$here/build/native}")
root=${VORLANE_DEBIAN13_ROOT:-$VORLANE_CACHE/debian13}
layer=${VORLANE_DEBIAN13_DESKTOPS:-$VORLANE_CACHE/debian13-desktops}
desktop_packages="wayfire kwin-wayland mutter dbus-daemon"

if [ "${VORLANE_IN_DEBIAN13:-}" != 1 ]; then
    "$here/tools/debian13-root.sh" >/dev/null
    stamp="$(cat "$root/.vorlane-stamp") + $desktop_packages"
    if [ "$(cat "$layer.stamp" 2>/dev/null)" != "$stamp" ]; then
        echo "test-desktops: installing $desktop_packages into $layer"
        rm -rf "$layer" "$layer.stamp"
        mkdir -p "$layer"
        # shellcheck disable=SC2086
        "$here/tools/in-debian13.sh" --network --upper "$layer" -- env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -q --no-install-recommends $desktop_packages >"$layer.log" 2>&1 ||
            { tail -n 20 "$layer.log" >&2; echo "test-desktops: apt failed ($layer.log)" >&2; exit 1; }
        rm -rf "$layer"/var/cache/apt/archives/*.deb
        printf '%s' "$stamp" >"$layer.stamp"
    fi
    [ -f "$build/debian13/vorlane.deb" ] ||
        bash "$here/tests/debian13/in_debian13_test.sh" make-deb "$here" "$build" >/dev/null
    work=$(mktemp -d "$build/test-desktops.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cc -O2 -shared -fPIC -o "$work/swap_counter.so" "$here/tools/swap_counter.c" -ldl
    mkdir -p "$build/tested-desktops"
    exec env VORLANE_IN_DEBIAN13=1 VORLANE_DESKTOPS_WORK="$work" "$here/tools/in-debian13.sh" \
        --layer "$layer" --bind "$here" --bind "$build" -- bash "$here/tools/test-desktops.sh" "$build"
fi

# In the copy, as root.
work=$VORLANE_DESKTOPS_WORK
dpkg --install "$build/debian13/vorlane.deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; exit 1; }
useradd -m -u 4343 desktops
chown desktops "$work"
failures=0
fail() {
    echo "FAILED ($desktop): $*" >&2
    failures=$((failures + 1))
    ok=0
}
source "$here/tools/poll.sh"
swaps() { cat "$work/swaps" 2>/dev/null | tr -dc 0-9 || true; }
drew() { [ "$(swaps)" -ge "$1" ] 2>/dev/null; }
# As the desktop's user, the program in place of the shell (setpriv and env exec it), so that $!
# is its pid.
as_user() {
    exec setpriv --reuid=desktops --regid=desktops --init-groups \
        env XDG_RUNTIME_DIR="$runtime" HOME="$runtime" "$@"
}

# Starts the desktop in a session bus of its own (both want one) and waits for its socket.
start_desktop() {
    runtime=$work/run-$desktop
    mkdir -p "$runtime"
    chmod 700 "$runtime"
    chown desktops "$runtime"
    local argv
    case $desktop in
    kwin_wayland)
        argv=(QT_QPA_PLATFORM=offscreen dbus-run-session kwin_wayland --virtual --no-lockscreen
            --no-global-shortcuts --width 1280 --height 720 --socket wayland-test) ;;
    mutter)
        argv=(dbus-run-session mutter --headless --wayland --no-x11 --virtual-monitor 1280x720
            --wayland-display wayland-test) ;;
    wayfire)
        printf '[core]\nplugins =\n' >"$runtime/wayfire.ini"
        argv=(WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
            wayfire -c "$runtime/wayfire.ini") ;;
    esac
    as_user "${argv[@]}" >"$work/$desktop.log" 2>&1 &
    session_pid=$!
    poll 60 test -S "$runtime/wayland-test" -o -S "$runtime/wayland-1" || return 1
    [ -S "$runtime/wayland-test" ] && socket=$runtime/wayland-test || socket=$runtime/wayland-1
    # The compositor itself: dbus-run-session's child, or the program started.
    desktop_pid=$(pgrep -P "$session_pid" -x "${desktop:0:15}" || echo "$session_pid")
    kill -0 "$desktop_pid" 2>/dev/null
}
stop_desktop() {
    kill -TERM "$desktop_pid" "$session_pid" 2>/dev/null || true
    wait "$session_pid" 2>/dev/null || true
    gone() { ! kill -0 "$desktop_pid" 2>/dev/null; }
    poll 20 gone || kill -KILL "$desktop_pid" 2>/dev/null || true
    rm -f "$runtime"/wayland-*
}
# The saver as the desktop's user, its frames counted, its protocol traffic and errors logged.
start_saver() {
    rm -f "$work/swaps"
    as_user WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client LD_PRELOAD="$work/swap_counter.so" \
        VORLANE_SWAP_COUNT_FILE="$work/swaps" PATH=/usr/bin:/bin "$@" \
        >"$work/saver.out" 2>"$work/saver.log" &
    saver_pid=$!
}
# Waits for the saver to end within the limit; its status into $status (255: still running, so
# killed). Not in a command substitution: only this shell can wait for its child.
await_saver() {
    local deadline=$((SECONDS + $1))
    status=0
    while kill -0 "$saver_pid" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill -KILL "$saver_pid"
            wait "$saver_pid" 2>/dev/null || true
            status=255
            return
        fi
        sleep 0.05
    done
    wait "$saver_pid" || status=$?
}
own_lines() { grep -c '^vorlane-wayland: ' "$work/saver.log" || true; }

run_checks() {
    local layer_shell=$1 idle_notify=$2 delay
    start_saver vorlane-wayland
    poll 60 drew 30 || fail "drew $(swaps) frames in 60 s"
    grep -Eq '(zwlr_layer_surface_v1|xdg_toplevel)#[0-9]+\.configure\(([0-9]+, )?1280, 720' "$work/saver.log" ||
        fail "no surface of the output's full size"
    kill -TERM "$saver_pid"
    await_saver 10
    [ "$status" = 143 ] || fail "did not die by SIGTERM (status $status)"
    echo "  draws on the whole output ($(swaps) frames) and dies by SIGTERM"

    start_saver vorlane-wayland --wallpaper
    if [ "$layer_shell" = 1 ]; then
        poll 60 drew 30 || fail "the wallpaper drew $(swaps) frames"
        kill -TERM "$saver_pid"
        await_saver 10
        [ "$status" = 143 ] || fail "the wallpaper did not die by SIGTERM (status $status)"
        echo "  --wallpaper draws"
    else
        await_saver 20
        [ "$status" = 1 ] && [ "$(own_lines)" = 1 ] ||
            fail "--wallpaper without a layer shell: $(grep '^vorlane' "$work/saver.log")"
        echo "  --wallpaper: $(grep '^vorlane-wayland: ' "$work/saver.log")"
    fi

    start_saver vorlane-wayland --desktop
    poll 60 drew 30 || fail "--desktop drew $(swaps) frames"
    [ "$(own_lines)" = 1 ] || fail "--desktop: $(grep '^vorlane' "$work/saver.log")"
    kill -TERM "$saver_pid"
    await_saver 10
    echo "  --desktop: $(grep '^vorlane-wayland: ' "$work/saver.log")"

    if [ "$idle_notify" = 1 ]; then
        start_saver swayidle -w timeout 1 vorlane-wayland
        local idle_pid=$saver_pid started=$SECONDS
        poll 60 drew 30 || fail "the README's swayidle line did not start it"
        echo "  the swayidle line started it after $((SECONDS - started)) s"
        local saver
        # The saver swayidle started (through sh), of this copy's own user.
        for saver in $(pgrep -u desktops -x vorlane-wayland); do kill -TERM "$saver"; done
        kill -TERM "$idle_pid" 2>/dev/null || true
        wait "$idle_pid" 2>/dev/null || true
    fi
    stop_desktop

    # The desktop killed at moments of the saver's first seconds, from a fixed seed.
    RANDOM=23
    for _ in 1 2 3 4 5; do
        delay=$((RANDOM % 3000))
        start_desktop || { fail "did not start again"; return; }
        start_saver vorlane-wayland
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
        kill -KILL "$desktop_pid"
        await_saver 10
        [ "$status" = 1 ] && [ "$(own_lines)" = 1 ] ||
            fail "killed at $delay ms: status $status, $(grep -v '^\[' "$work/saver.log" | head -3)"
        stop_desktop
    done
    echo "  the desktop killed at five moments: status 1 and one line each time"
}

# desktop, its package, layer shell, ext-idle-notify
for entry in "kwin_wayland|kwin-wayland|1|1" "mutter|mutter|0|0" "wayfire|wayfire|1|1"; do
    IFS='|' read -r desktop package layer_shell idle_notify <<<"$entry"
    version=$(dpkg-query -W -f='${source:Upstream-Version}' "$package")
    echo "$desktop $version:"
    ok=1
    if ! start_desktop; then
        echo "  cannot start here: $(grep -E 'EE|rror|ailed' "$work/$desktop.log" | tail -n1)"
        stop_desktop
        continue
    fi
    run_checks "$layer_shell" "$idle_notify"
    if [ $ok = 1 ]; then
        printf 'Debian 13|%s|%s|tools/test-desktops.sh\n' "$desktop" "$version" \
            >"$build/tested-desktops/Debian-13-$desktop"
    fi
done
[ $failures -eq 0 ] || exit 1
echo "test-desktops: noted in $build/tested-desktops (tools/tested-desktops.sh --write $build/tested-desktops README.md)"
