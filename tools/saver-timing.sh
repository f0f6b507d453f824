# Sourced by the measuring scripts (compare-peers.sh, thread-table.sh, first-frame.sh): the one
# way they build the preloaded swap counter and read a process's CPU time and frame count.
#   make_swap_counter DIR    builds tools/swap_counter.c into DIR/swap_counter.so
#   cpu_ticks PID            utime + stime of a process, all its threads, in clock ticks
#   swaps_of FILE            the count a saver's swap counter last wrote, 0 before its first swap
#   release_saver BUILD      configures BUILD (Release, no tests) and builds the X11 saver
#                            there, showing the log when a step fails; its path is
#                            BUILD/host/x11/vorlane
#   end_measured_run         the EXIT trap of a measuring script: ends the saver under way
#                            ($running) and the display server ($server), and removes the
#                            script's folder ($work) when it ended well; a failed run keeps
#                            the saver's logs there
make_swap_counter() {
    cc -O2 -shared -fPIC -o "$1/swap_counter.so" "$(dirname "${BASH_SOURCE[0]}")/swap_counter.c" -ldl
}
cpu_ticks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
swaps_of() {
    if [ -s "$1" ]; then tr -d ' \n' <"$1"; else echo 0; fi
}
release_saver() {
    local build=$1 root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    mkdir -p "$(dirname "$build")"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
        >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; return 1; }
    cmake --build "$build" -j 4 --target vorlane >"$build.build.log" 2>&1 ||
        { cat "$build.build.log"; return 1; }
}
end_measured_run() {
    local status=$?
    [ -z "${running:-}" ] || kill "$running" 2>/dev/null || true
    [ -z "${server:-}" ] || kill "$server" 2>/dev/null || true
    if [ "$status" -eq 0 ] && [ -n "${work:-}" ]; then rm -rf "$work"; fi
}
