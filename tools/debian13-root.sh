#!/usr/bin/env bash
# Makes, once, the Debian 13 ("trixie") root the tests run today's desktops in, and prints its
# path. The root comes from the same Debian archive that this machine's own apt sources name,
# so nothing here names a package host. A stamp beside it holds the suite and the package list;
# a root whose stamp differs is made again, and one that is present and matches costs nothing.
# The tests never write into it: tools/in-debian13.sh runs each in a copy of its own.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/wine-env.sh"
root=${VORLANE_DEBIAN13_ROOT:-$VORLANE_CACHE/debian13}
suite=trixie

packages=(
  # the desktops and what the tests drive them with
  sway labwc swayidle grim wtype xwayland xvfb xauth xdotool x11-utils x11-xserver-utils
  xscreensaver xscreensaver-data xscreensaver-gl imagemagick
  # what the saver links (its .deb's dependencies), Mesa's drivers, the prompt's text and
  # the lock's password check
  libgl1 libgl1-mesa-dri libegl1 libegl-mesa0 libglu1-mesa libx11-6 libx11-xcb1 libxrandr2
  libxinerama1 libwayland-client0 libwayland-egl1 libxkbcommon0 libjpeg62-turbo libpng16-16t64
  libwebp7 libwebpdemux2 libheif1 libheif-plugin-libde265 libheif-plugin-dav1d
  libpam0g libpam-modules libpam-runtime libpango-1.0-0 libpangocairo-1.0-0 libcairo2
  fonts-dejavu-core
  # the package check and the tests' own tools: wlr-randr sets labwc's outputs, the encoders
  # make the tests' HEIC and AVIF pictures
  lintian passwd procps wlr-randr libheif-plugin-x265 libheif-plugin-aomenc
)
stamp_text="$suite ${packages[*]}"

if [ -f "$root/.vorlane-stamp" ] && [ "$(cat "$root/.vorlane-stamp")" = "$stamp_text" ]; then
  echo "$root"
  exit 0
fi

# The archive: the URI of this machine's first plain Debian stanza (deb822 or one-line form).
mirror=
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' /etc/apt/sources.list)
fi
[ -n "$mirror" ] || { echo "debian13-root: no Debian archive in this machine's apt sources" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "debian13-root: debootstrap is not installed (tools/setup.sh)" >&2; exit 1; }

# Made beside the old one and moved into place whole, so an interrupted run leaves no half root.
work="$root.new"
rm -rf "$work"
mkdir -p "$(dirname "$root")"
log="$root.log"
# debootstrap lays the base; apt inside it then installs the list, since only apt resolves
# the virtual packages some of it depends on. The mounts apt needs are made in a mount
# namespace of this run's own, and go with it.
if ! debootstrap --variant=minbase "$suite" "$work" "$mirror" >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "debian13-root: debootstrap failed (whole log: $log)" >&2
  exit 1
fi
cp /etc/resolv.conf "$work/etc/resolv.conf"
if ! unshare --mount --propagation private sh -c '
    mount -t proc proc "$1/proc" && mount --rbind /dev "$1/dev" && shift &&
    DEBIAN_FRONTEND=noninteractive chroot "$0" apt-get install -y -q --no-install-recommends "$@"' \
    "$work" "$work" "${packages[@]}" >>"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "debian13-root: installing the packages failed (whole log: $log)" >&2
  exit 1
fi
# What apt downloaded is not needed again; the package lists stay for apt-get install ./*.deb.
rm -rf "$work"/var/cache/apt/archives/*.deb
printf '%s' "$stamp_text" >"$work/.vorlane-stamp"
rm -rf "$root"
mv "$work" "$root"
echo "$root"
