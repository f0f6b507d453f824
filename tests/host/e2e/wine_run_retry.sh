#!/usr/bin/env bash
# wine_run_unbroken (tools/wine-env.sh) runs a program again only when Wine itself broke the run,
# at most three runs in all, and says so each time; a program's own failure is never repeated.
# A stand-in for Wine plays each case's runs: STATUS:WHAT, WHAT being the run's standard error.
# Needs no Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/tools/wine-env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/wine" <<'PLAY'
#!/usr/bin/env bash
count=$(($(cat "$PLAY_DIR/count" 2>/dev/null || echo 0) + 1))
echo "$count" >"$PLAY_DIR/count"
read -ra runs <<<"$PLAY_RUNS"
run=${runs[$((count - 1))]:-0:}
echo "output of run $count"
case "${run#*:}" in
    map) echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2 ;;
    syscall) echo "0228:trace:seh:handle_syscall_fault code=c0000005 flags=0" >&2 ;;
    ld.so) echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion" >&2 ;;
    own) echo "the program's own complaint" >&2 ;;
esac
exit "${run%%:*}"
PLAY
chmod +x "$work/wine"
export WINE=$work/wine PLAY_DIR=$work

failed=0
# CASE|the runs|status|runs made|broken runs told of|output
cases=(
    "the shared user data not mapped at start, then a good run|1:map 0:|0|2|1|output of run 2"
    "a fault in a system call, then a good run|127:syscall 0:|0|2|1|output of run 2"
    "ld.so's inconsistency at exit, then a good run|127:ld.so 0:|0|2|1|output of run 2"
    "broken every time: three runs, the last one's status|127:ld.so 127:syscall 127:ld.so 0:|127|3|3|output of run 3"
    "the program's own failure is never repeated|1:own 0:|1|1|0|output of run 1"
    "a silent failure is never repeated|1: 0:|1|1|0|output of run 1"
    "a good run|0:|0|1|0|output of run 1"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name runs expected_status expected_runs expected_said expected_output \
        <<<"$entry"
    rm -f "$work/count"
    status=0
    PLAY_RUNS=$runs wine_run_unbroken "$work/out" "$work/err" prog.exe 2>"$work/said" || status=$?
    made=$(cat "$work/count")
    said=$(grep -c '^wine-run: Wine broke prog.exe' "$work/said" || true)
    if [ "$status" != "$expected_status" ] || [ "$made" != "$expected_runs" ] ||
        [ "$(cat "$work/out")" != "$expected_output" ] || [ "$said" != "$expected_said" ]; then
        echo "FAIL: $name: status $status, $made runs, $said said, output '$(cat "$work/out")';" \
            "expected status $expected_status, $expected_runs runs, $expected_said said," \
            "output '$expected_output'"
        failed=1
    else
        echo "ok: $name"
    fi
done
exit "$failed"
