# Sourced by tools/test.sh and tools/test-loop.sh: what the test programs run in.
# start_test_environment DIR starts a private Xvfb display (its files in DIR), makes the shared
# prefix that the Windows unit tests use (TEST_ENV_UNIT_PREFIX, default DIR/windows/wineprefix)
# with one wineserver kept up between their programs, and sets the sanitizers' options.
# stop_test_environment stops the server and the display again; call it on exit.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$root/tools/wine-env.sh"
source "$root/tools/virtual-display.sh"
TEST_ENV_PIDS=()
TEST_ENV_PREFIX=

start_test_environment() {  # DIR
    start_virtual_display "$1"
    TEST_ENV_PIDS+=("$VIRTUAL_DISPLAY_PID")
    export WINEPREFIX=${TEST_ENV_UNIT_PREFIX:-$1/windows/wineprefix}
    "$root/tools/wine-prefix.sh" "$WINEPREFIX"
    TEST_ENV_PREFIX=$WINEPREFIX
    wine_server_start </dev/null >/dev/null 2>&1
    # Start Wine's background services now, detached from ctest's pipes: a service started by
    # a test program would keep that test's output open and ctest waiting.
    "$WINE" wineboot >/dev/null 2>&1 </dev/null
    export LSAN_OPTIONS="print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

stop_test_environment() {
    [ -z "$TEST_ENV_PREFIX" ] || wine_server_stop "$TEST_ENV_PREFIX"
    TEST_ENV_PREFIX=
    local pid
    for pid in "${TEST_ENV_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    TEST_ENV_PIDS=()
}
