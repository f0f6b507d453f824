# Sourced by the shell tests that judge several things in one run: expect WHAT COMMAND… runs
# the command, says "ok" or "FAILED" with WHAT, and counts the failures in $failures, so that one
# run reports every check; the test ends with [ "$failures" -eq 0 ].
failures=0
expect() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
differ() { ! cmp -s "$1" "$2"; }
