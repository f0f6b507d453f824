# Sourced by tools/test.sh, the end-to-end tests' lib.sh and the run scripts: which Wine runs,
# how quietly, with which DLL overrides, and where the shared cache lives (the libjpeg and
# GoogleTest cross builds and the template prefix). A value already set in the environment wins.
VORLANE_CACHE=${VORLANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlane}
VORLANE_WINE_TEMPLATE=${VORLANE_WINE_TEMPLATE:-$VORLANE_CACHE/wine-template}
VORLANE_JPEG_ROOT=${VORLANE_JPEG_ROOT:-$VORLANE_CACHE/libjpeg-turbo-mingw64}
VORLANE_WLR_PROTOCOLS=${VORLANE_WLR_PROTOCOLS:-$VORLANE_CACHE/wlr-protocols}
VORLANE_GTEST_ROOT=${VORLANE_GTEST_ROOT:-$VORLANE_CACHE/googletest-mingw64}
# The loader itself, and the way it is started (tools/wine-fixed-layout.sh says why).
VORLANE_WINE_LOADER=${VORLANE_WINE_LOADER:-/usr/lib/wine/wine64}
WINE=${WINE:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-fixed-layout.sh}
# The server itself: Debian's wrapper beside it starts every server with -p0, which ends it the
# moment its last program leaves, often while the next one is already connecting.
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs in a fresh prefix.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export VORLANE_CACHE VORLANE_WINE_TEMPLATE VORLANE_JPEG_ROOT VORLANE_WLR_PROTOCOLS VORLANE_GTEST_ROOT \
    VORLANE_WINE_LOADER WINE WINESERVER WINEDEBUG WINEDLLOVERRIDES

# One server for the prefix in WINEPREFIX that stays up between programs until
# wine_server_stop: programs started a moment apart then never meet a server, a desktop or
# background services that are shutting down.
wine_server_start() { "$WINESERVER" -p; }

# Ends the server of the prefix PREFIX, and only that one, with the programs it still has.
wine_server_stop() {  # PREFIX
    WINEPREFIX=$1 "$WINESERVER" -k 2>/dev/null || true
    WINEPREFIX=$1 timeout 20 "$WINESERVER" -w 2>/dev/null || true
}

# Wine 8 itself now and then breaks a program on a busy machine, about once in a few thousand
# starts even of one that only prints a number, in one of two ways:
#  - the new process cannot map the user shared data at its fixed address ("failed to map the
#    shared user data: c0000018", STATUS_CONFLICTING_ADDRESSES, err+virtual) and ends with
#    status 1 before the program runs at all; a program started through another one (reg.exe
#    through wine's launcher) ends as "Application could not be started", status 1. Its cause,
#    the loader's randomised heap, is removed by tools/wine-fixed-layout.sh; the mark stays for
#    a Wine started some other way.
#  - a system call faults inside Wine's own code (+seh's handle_syscall_fault), the program goes
#    on with a wrong answer, and at exit ld.so finds its lists broken ("Inconsistency detected by
#    ld.so", status 127).
# Such a run says nothing about the program, so it runs once more, at most twice, and each time
# says so on the standard error; a run without those marks is never repeated.
WINE_OWN_FAULT='failed to map the shared user data|handle_syscall_fault|Inconsistency detected by ld\.so'
wine_run_unbroken() {  # OUTPUT ERRORS ARGS...: the program's output and errors go to the files
    local output=$1 errors=$2 attempt status
    shift 2
    for attempt in 1 2 3; do
        status=0
        WINEDEBUG=$WINEDEBUG,err+virtual,trace+seh "$WINE" "$@" >"$output" 2>"$errors" || status=$?
        grep -Eq "$WINE_OWN_FAULT" "$errors" || break
        echo "wine-run: Wine broke $(basename "$1") (status $status, run $attempt of 3):" \
            "$(grep -Em 2 "$WINE_OWN_FAULT" "$errors" | tr '\n' ' ')" >&2
        [ "$attempt" -eq 3 ] || cat "$errors" >&2
    done
    return "$status"
}
