#!/usr/bin/env bash
# The package made on Debian 12 (tests/debian13: in_debian13_test.sh make-deb), on Debian 13: in
# a throw-away copy of the Debian 13 root, with no network, apt installs it, resolving its
# dependencies from Debian 13's packages (libpng16-16t64 for libpng16-16 and the like); lintian
# there has no errors to report; the installed savers run until they have drawn; and purged,
# it leaves none of its files and no trace in the package database.
#   deb_debian13_test.sh SOURCE_DIR BUILD_DIR SHOW_ON_SWAY
set -euo pipefail

source_dir=$1
build=$2
show_on_sway=$3
deb=$(realpath "$build/debian13/vorlane.deb")
if [ "${VORLANE_IN_DEBIAN13:-}" != 1 ]; then
    exec env VORLANE_IN_DEBIAN13=1 "$source_dir/tools/in-debian13.sh" --bind "$source_dir" \
        --bind "$build" -- bash "$(realpath "$0")" "$@"
fi

grep -q '^VERSION_ID="13"' /etc/os-release || { echo "FAILED: not on Debian 13" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
source "$source_dir/tools/poll.sh"

echo "package: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends)"
# apt reads a package from a path only when named so, ./ or /.
if DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" \
    >"$work/install.log" 2>&1; then
    grep -E '^(The following|  |Setting up vorlane)' "$work/install.log" | sed 's/^/apt: /' || true
else
    cat "$work/install.log" >&2
    fail "apt-get install $deb"
fi
[ "$(dpkg-query -W -f='${Status}' vorlane 2>/dev/null)" = "install ok installed" ] ||
    fail "dpkg does not list the package as installed"

if lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
    sed 's/^/lintian (Debian 13): /' "$work/lintian.log"
else
    cat "$work/lintian.log" >&2
    fail "lintian on Debian 13 reports errors"
fi

saver=/usr/libexec/xscreensaver/vorlane
wayland_saver=/usr/bin/vorlane-wayland
[ -x "$saver" ] && [ -x "$wayland_saver" ] || fail "the savers are not installed"
# Every library either saver links is found on Debian 13.
for binary in "$saver" "$wayland_saver"; do
    missing=$(ldd "$binary" 2>&1 | grep 'not found' || true)
    [ -z "$missing" ] || fail "$binary lacks libraries on Debian 13: $missing"
done
source "$source_dir/tests/package/installed_savers.sh"
run_installed_savers "$saver" "$wayland_saver"

files=$(dpkg-query -L vorlane 2>/dev/null | while read -r path; do [ -f "$path" ] && echo "$path"; done)
[ -n "$files" ] || fail "dpkg lists no files of the package"
if ! DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vorlane >"$work/purge.log" 2>&1; then
    cat "$work/purge.log" >&2
    fail "apt-get purge vorlane"
fi
for path in $files; do
    [ ! -e "$path" ] || fail "left after the purge: $path"
done
for folder in /usr/share/doc/vorlane /usr/share/xscreensaver/config/vorlane.xml; do
    [ ! -e "$folder" ] || fail "left after the purge: $folder"
done
left=$(find /var/lib/dpkg/info -name 'vorlane*')
[ -z "$left" ] || fail "left in the package database: $left"
status=$(dpkg-query -W -f='${Status}' vorlane 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "dpkg still knows the package: $status"

[ $failures -eq 0 ] || exit 1
echo "on Debian 13 the package installed with apt, passed lintian, ran, and was purged without a trace"
