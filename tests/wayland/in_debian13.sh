#!/usr/bin/env bash
# Runs a test program of this build on Debian 13's desktops (sway 1.10 and the rest of
# tools/debian13-root.sh): in a throw-away copy of that root (tools/in-debian13.sh), with the
# build and the source folders shown at their own paths, as an unprivileged user of the copy's
# own with a runtime folder of its own, since the compositors the tests start refuse root.
#   in_debian13.sh BUILD_DIR PROGRAM [ARG...]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$1
shift
exec "$source_dir/tools/in-debian13.sh" --bind "$source_dir" --bind "$build_dir" -- \
    /bin/bash -c '
        set -e
        useradd --create-home tester
        install -d -m 0700 -o tester -g tester /run/user/tester
        exec runuser -u tester -- env XDG_RUNTIME_DIR=/run/user/tester HOME=/home/tester \
            VORLANE_FRACTIONAL_SCALE_EXPECTED=1 "$@"' in-debian13 "$@"
