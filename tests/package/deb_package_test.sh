#!/usr/bin/env bash
# The Debian package, end to end: made from the built tree by tools/make-deb.sh, checked by
# lintian, installed with dpkg into a throw-away root with an empty package database, the
# installed savers run until they have drawn (the X11 one on a private X server, the Wayland
# one on a headless sway of its own, by SHOW_ON_SWAY), then purged, leaving nothing.
#   deb_package_test.sh SOURCE_DIR BUILD_DIR SHOW_ON_SWAY
set -euo pipefail

source_dir=$1
build=$2
show_on_sway=$3
work=$(mktemp -d "$build/deb-package-test.XXXXXX")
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

deb=$("$source_dir/tools/make-deb.sh" "$build" "$work/out")
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# lintian: no errors (it fails on them), and it shows what else it has to say.
if lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
    sed 's/^/lintian: /' "$work/lintian.log"
else
    cat "$work/lintian.log" >&2
    fail "lintian reports errors"
fi

# Exactly these files, owned by root, with these modes.
expected=$(cat <<'EOF'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./etc/
drwxr-xr-x root/root ./etc/pam.d/
-rw-r--r-- root/root ./etc/pam.d/vorlane
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/vorlane-wayland
drwxr-xr-x root/root ./usr/libexec/
drwxr-xr-x root/root ./usr/libexec/xscreensaver/
-rwxr-xr-x root/root ./usr/libexec/xscreensaver/vorlane
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/vorlane/
-rw-r--r-- root/root ./usr/share/doc/vorlane/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/vorlane/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/vorlane-wayland.6.gz
-rw-r--r-- root/root ./usr/share/man/man6/vorlane.6x.gz
drwxr-xr-x root/root ./usr/share/xscreensaver/
drwxr-xr-x root/root ./usr/share/xscreensaver/config/
-rw-r--r-- root/root ./usr/share/xscreensaver/config/vorlane.xml
EOF
)
contents=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort -k3)
[ "$contents" = "$expected" ] || fail "package contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$contents"))"

version=$(sed -n 's/^#define VORLANE_VERSION "\(.*\)"$/\1/p' "$build/generated/vorlane_version.h")
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libx11-6 libxrandr2 libjpeg62-turbo libegl1 libwayland-client0 \
    libwayland-egl1 libxkbcommon0; do
    [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the project's"

# A throw-away root with an empty package database. The libraries the saver needs are the
# machine's own, which that database does not know about, hence --force-depends. The path
# filters of the machine's dpkg configuration (which may drop manual pages) are lifted.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_in_root() {
    dpkg --root="$root" --log="$work/dpkg.log" --force-not-root --force-depends \
        --force-script-chrootless --path-include='*' "$@"
}
dpkg_in_root --install "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg --install"; }
saver=$root/usr/libexec/xscreensaver/vorlane
[ -x "$saver" ] || fail "no saver at /usr/libexec/xscreensaver/vorlane"
help_line=$("$saver" -help 2>&1 | head -n1) || true
[[ $help_line == "vorlane $version - "* ]] || fail "the installed saver's -help says: $help_line"
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' vorlane)" = "install ok installed" ] ||
    fail "dpkg does not list the package as installed"
# xscreensaver-settings' Documentation button runs man on the hack's name.
for section in "" 6 6x; do
    page=$(man -M "$root/usr/share/man" -w $section vorlane 2>&1) || true
    [ "$page" = "$root/usr/share/man/man6/vorlane.6x.gz" ] || fail "man -w $section vorlane: $page"
done
page=$(man -M "$root/usr/share/man" -w vorlane-wayland 2>&1) || true
[ "$page" = "$root/usr/share/man/man6/vorlane-wayland.6.gz" ] || fail "man -w vorlane-wayland: $page"
# The lock's PAM service, the system's stacks included, and kept as the administrator's.
grep -qx '@include common-auth' "$root/etc/pam.d/vorlane" || fail "no common-auth in /etc/pam.d/vorlane"
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Conffiles}' vorlane | grep -q ' /etc/pam.d/vorlane ' ||
    fail "/etc/pam.d/vorlane is not a conffile"
wayland_saver=$root/usr/bin/vorlane-wayland
help_line=$("$wayland_saver" -help 2>&1 | head -n1) || true
[[ $help_line == "vorlane-wayland $version - "* ]] || fail "the installed Wayland saver's -help says: $help_line"
installed_name=$(python3 -c 'import sys, xml.etree.ElementTree as e; print(e.parse(sys.argv[1]).getroot().get("name"))' \
    "$root/usr/share/xscreensaver/config/vorlane.xml" 2>&1) || true
[ "$installed_name" = vorlane ] || fail "installed vorlane.xml: $installed_name"

source "$source_dir/tests/package/installed_savers.sh"
run_installed_savers "$saver" "$wayland_saver"

# Purged, it leaves nothing behind but the (now empty) package database.
dpkg_in_root --purge vorlane >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
    -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left in the root after the purge:"$'\n'"$left"
left=$(cd "$root/var/lib/dpkg" && find . -name 'vorlane*')
[ -z "$left" ] || fail "left in the package database: $left"
if dpkg-query --admindir="$root/var/lib/dpkg" -W vorlane >/dev/null 2>&1; then
    fail "dpkg still knows the package"
fi

[ $failures -eq 0 ] || exit 1
echo "package installed, ran, and was purged without a trace"
