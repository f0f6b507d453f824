#!/usr/bin/env bash
# The Debian 13 tests' way in: this build's package, made once per run of the suite, and a test
# program of this build run as root in a throw-away copy of the Debian 13 root
# (tools/in-debian13.sh) with that package installed, judging the installed saver that SAVER
# names. The program, built on Debian 12, runs on Debian 13's libraries, and the compositors,
# tools and daemon it starts are Debian 13's.
#   in_debian13_test.sh make-deb SOURCE_DIR BUILD_DIR
#   in_debian13_test.sh run SOURCE_DIR BUILD_DIR SAVER PROGRAM [ARG...]
set -euo pipefail

mode=$1
source_dir=$2
build=$3
shift 3
packages=$build/debian13
case $mode in
make-deb)
    rm -rf "$packages"
    mkdir -p "$packages"
    deb=$("$source_dir/tools/make-deb.sh" "$build" "$packages")
    ln -s "$(basename "$deb")" "$packages/vorlane.deb"
    echo "made $deb"
    ;;
run)
    saver=$1
    shift
    # dpkg, not apt: the copy has no network, and a dependency that Debian 13 lacks must fail
    # here as it would for a user.
    exec "$source_dir/tools/in-debian13.sh" --bind "$source_dir" --bind "$build" -- bash -c '
        if ! dpkg --install "$1" >/tmp/dpkg.log 2>&1; then
            cat /tmp/dpkg.log >&2
            echo "in_debian13_test: the package did not install" >&2
            exit 1
        fi
        export VORLANE_SAVER=$2
        shift 2
        exec "$@"' in-debian13 "$(realpath "$packages/vorlane.deb")" "$saver" "$@"
    ;;
*)
    echo "usage: in_debian13_test.sh make-deb|run SOURCE_DIR BUILD_DIR ..." >&2
    exit 2
    ;;
esac
