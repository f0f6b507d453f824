#!/usr/bin/env bash
# Makes the Debian package of the native Linux savers (the xscreensaver hack and the Wayland
# saver) from a built native tree:
#   tools/make-deb.sh BUILD_DIR OUT_DIR
# and prints the path of vorlane_<version>_<arch>.deb, written into OUT_DIR. The version is the
# project's, from the header that CMake generates; the dependencies are the libraries the
# binaries link, as dpkg-shlibdeps finds them. tools/package.sh and the package test use it.
set -euo pipefail

source "$(dirname "$0")/package-common.sh"
package_setup make-deb "$1" "$2"
arch=$(dpkg --print-architecture)
maintainer="Talvo <talvo@vorlane.invalid>"

work=$(mktemp -d "$out/.make-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree

DESTDIR=$tree cmake --install "$build" --prefix /usr --strip >"$work/install.log"
binaries=("$tree/usr/libexec/xscreensaver/vorlane" "$tree/usr/bin/vorlane-wayland")
for binary in "${binaries[@]}"; do
    [ -x "$binary" ] || { cat "$work/install.log" >&2; echo "make-deb: no $binary" >&2; exit 1; }
    # What dh_strip removes beyond the symbols: the compiler's notes, of no use at run time.
    strip --remove-section=.comment --remove-section=.note "$binary"
done

# Debian keeps manual pages and changelogs compressed, without a name or time in the header.
gzip -9n "$tree/usr/share/man/man6/vorlane.6x" "$tree/usr/share/man/man6/vorlane-wayland.6"

doc=$tree/usr/share/doc/vorlane
mkdir -p "$doc"
{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: vorlane"
    echo
    echo "Files: *"
    echo "Copyright: 2026 Talvo"
    echo "License: Expat"
    # The licence text from its first paragraph on, in the format's continuation lines.
    sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE" | sed -e 's/^$/./' -e 's/^/ /'
} >"$doc/copyright"
{
    echo "vorlane ($version) unstable; urgency=medium"
    echo
    echo "  * Release $version: the kaleidoscope screen saver for xscreensaver and for"
    echo "    Wayland compositors, where it is also a live wallpaper."
    echo
    echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"

# dpkg-shlibdeps reads the package names from a control file of a source tree.
mkdir -p "$work/src/debian"
printf 'Source: vorlane\n\nPackage: vorlane\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "${binaries[@]/#/-e}" 2>"$work/shlibdeps.log" |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; exit 1; }

mkdir -p "$tree/DEBIAN"
# The lock's PAM service is the administrator's to change: an upgrade keeps their changes.
[ -f "$tree/etc/pam.d/vorlane" ] || { echo "make-deb: no /etc/pam.d/vorlane" >&2; exit 1; }
echo /etc/pam.d/vorlane >"$tree/DEBIAN/conffiles"
(cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
installed_size=$(du -sk --apparent-size --exclude=DEBIAN "$tree" | cut -f1)
cat >"$tree/DEBIAN/control" <<EOF
Package: vorlane
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Enhances: xscreensaver
Section: x11
Priority: optional
Description: OpenGL kaleidoscope screen saver for xscreensaver and Wayland
 Sixteen picture cards of cereal boxes drift across one wedge of the screen.
 Every frame the wedge is replayed round the centre, each copy the mirror
 image of its neighbours, into a 10- to 22-fold kaleidoscope over a slowly
 turning, colour-cycling background.
 .
 The package holds the hack, its settings for xscreensaver-settings and its
 manual page. To use it, add it to the programs: list in ~/.xscreensaver (see
 vorlane(6x)).
 .
 It also holds vorlane-wayland, the same saver for Wayland compositors: run
 from swayidle it covers every output and ends on input; with --wallpaper it
 is a live wallpaper under the windows; with --lock it is the session's lock
 screen (ext-session-lock-v1), unlocked by the user's password through PAM
 (see vorlane-wayland(6)).
EOF

find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb=$out/vorlane_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
echo "$deb"
