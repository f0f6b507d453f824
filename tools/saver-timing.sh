# Sourced by the measuring scripts (compare-peers.sh, thread-table.sh, first-frame.sh): the one
# way they build the preloaded swap counter and read a process's CPU time and frame count.
#   make_swap_counter DIR    builds tools/swap_counter.c into DIR/swap_counter.so
#   cpu_ticks PID            utime + stime of a process, all its threads, in clock ticks
#   swaps_of FILE            the count a saver's swap counter last wrote, 0 before its first swap
make_swap_counter() {
    cc -O2 -shared -fPIC -o "$1/swap_counter.so" "$(dirname "${BASH_SOURCE[0]}")/swap_counter.c" -ldl
}
cpu_ticks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
swaps_of() {
    if [ -s "$1" ]; then tr -d ' \n' <"$1"; else echo 0; fi
}
