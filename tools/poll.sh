# Sourced by the scripts that wait on what a program does. poll SECONDS COMMAND [ARG...] runs
# COMMAND every tenth of a second until it succeeds (status 0) or SECONDS have passed (status 1),
# so that a script judges what it waited for, never what a fixed sleep happened to leave.
poll() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}
