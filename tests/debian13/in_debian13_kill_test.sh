#!/usr/bin/env bash
# tools/in-debian13.sh killed outright (SIGKILL, no chance to tidy up) while its command runs:
# within a generous limit no process of the run is left, and the cached root is as it was,
# though the command wrote into the copy's / and a --bind folder.
#   in_debian13_kill_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
source "$source_dir/tools/wine-env.sh"
root=${VORLANE_DEBIAN13_ROOT:-$VORLANE_CACHE/debian13}
work=$(mktemp -d)
token=vorlane-kill-test-$$
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
# The processes whose command line holds the token, as pids.
holders() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        tr "\\0" " " 2>/dev/null <"$cmdline" | grep -q -- "$token" && basename "$(dirname "$cmdline")"
    done || true
}
# What a failed run leaves is this test's own (the token is): it goes at the end.
cleanup() {
    local pid
    for pid in $(holders); do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
source "$source_dir/tools/poll.sh"

stamp_before=$(stat -c '%Y %s' "$root/.vorlane-stamp")
"$source_dir/tools/in-debian13.sh" --bind "$work" -- bash -c '
    echo written >"/$1" && touch "$2/started" && exec -a "$1" sleep 1000' in "$token" "$work" &
run=$!
poll 60 test -f "$work/started" || fail "the command did not start in the copy"
[ -n "$(holders)" ] || fail "the command is not seen running"
kill -KILL "$run"
wait "$run" 2>/dev/null || true
gone() { [ -z "$(holders)" ]; }
poll 30 gone || fail "left running after the SIGKILL: $(holders)"
[ ! -e "$root/$token" ] || fail "the copy's file is in the cached root"
[ "$(stat -c '%Y %s' "$root/.vorlane-stamp")" = "$stamp_before" ] || fail "the root's stamp changed"
# The mounts were the namespace's own: none of the run is among this machine's.
if grep -q "vorlane-debian13.$run/" /proc/self/mountinfo; then
    fail "a mount of the run is left: $(grep "vorlane-debian13.$run/" /proc/self/mountinfo)"
fi
# Its folder, left by the kill, goes at the next run.
"$source_dir/tools/in-debian13.sh" -- true
[ ! -e "${TMPDIR:-/tmp}/vorlane-debian13.$run" ] || fail "the killed run's folder was not removed"

[ $failures -eq 0 ] || exit 1
echo "killed, it left no process, no mount and the cached root as it was"
