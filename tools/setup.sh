#!/usr/bin/env bash
# Installs everything the build, the tests and the saver need on a Debian 12 machine, and
# cross-builds libjpeg-turbo for the Windows target from Debian's own source package, and
# GoogleTest from the source that Debian's googletest package installs.
# Safe to run again: installed packages and a finished cross build are left as they are.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/wine-env.sh"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  libgl1-mesa-dev libglu1-mesa-dev libosmesa6-dev libegl-dev libx11-dev libx11-xcb-dev libxrandr-dev
  libxinerama-dev mesa-utils
  googletest libgtest-dev libbenchmark-dev libjpeg62-turbo-dev libpng-dev
  g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nasm dpkg-dev
  wine64 xvfb xserver-xephyr xauth xdotool x11-utils x11-xserver-utils imagemagick
  python3 python3-pil fonts-dejavu-core libjpeg-turbo-progs valgrind hyperfine clang-format
  man-db groff-base lintian zip stress-ng
  libwayland-dev wayland-protocols libxkbcommon-dev libpam0g-dev libpango1.0-dev libcairo2-dev
  sway swayidle weston grim wtype cage xwayland
  libwebp-dev libheif-dev libheif-examples webp msitools wixl xscreensaver gnuplot-nox
  debootstrap util-linux
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# apt-get source needs a deb-src entry: the machine's own Debian stanzas, as source stanzas.
src_list=/etc/apt/sources.list.d/vorlane-deb-src.sources
need_update=0
if [ ! -f "$src_list" ] && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q 'debian-archive-keyring' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"${tmp}.list" || true
    [ -s "${tmp}.list" ] && $sudo cp "${tmp}.list" /etc/apt/sources.list.d/vorlane-deb-src.list
    rm -f "${tmp}.list"
  fi
  [ -s "$tmp" ] && $sudo cp "$tmp" "$src_list"
  rm -f "$tmp"
  need_update=1
fi

# wayland-protocols does not carry wlroots' own protocols: the Wayland saver's layer surfaces,
# the virtual pointer and keyboard its tests give the compositor's seat, and the screen copy its
# desktop mode captures outputs with. wlroots' source package does; the build generates their
# code from the copies in the cache.
wlr_protocols=$VORLANE_WLR_PROTOCOLS
wlr_names=(wlr-layer-shell-unstable-v1 wlr-virtual-pointer-unstable-v1 virtual-keyboard-unstable-v1
  wlr-screencopy-unstable-v1)
wlr_missing=0
for name in "${wlr_names[@]}"; do [ -f "$wlr_protocols/$name.xml" ] || wlr_missing=1; done

jpeg_prefix=$VORLANE_JPEG_ROOT
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ] || [ ! -f "$jpeg_prefix/.done" ] ||
  [ $wlr_missing -eq 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$jpeg_prefix/.done" ]; then
  work=$VORLANE_CACHE/libjpeg-turbo-src
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -q --download-only libjpeg-turbo >/dev/null && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$jpeg_prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
    -DWITH_JPEG7=OFF -DREQUIRE_SIMD=OFF >"$work/configure.log"
  cmake --build "$work/build" >"$work/build.log"
  cmake --install "$work/build" >"$work/install.log"
  grep -q 'JPEG_LIB_VERSION  *62' "$jpeg_prefix/include/jconfig.h"
  touch "$jpeg_prefix/.done"
  rm -rf "$work"
fi
# The Windows build's tests link GoogleTest built for mingw-w64 once here, rather than in every
# fresh build; a newer googletest package makes it again. (The Linux builds link Debian's own.)
gtest_prefix=$VORLANE_GTEST_ROOT
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if [ "$(cat "$gtest_prefix/.done" 2>/dev/null)" != "$gtest_version" ]; then
  # Made beside the cache's copy and moved into its place whole, so that a build never sees half.
  work=$VORLANE_CACHE/googletest-build.$$
  rm -rf "$work" && mkdir -p "$work"
  cmake -S /usr/src/googletest -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$work/prefix" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON >"$work/configure.log"
  cmake --build "$work/build" >"$work/build.log"
  cmake --install "$work/build" >"$work/install.log"
  echo "$gtest_version" >"$work/prefix/.done"
  rm -rf "$gtest_prefix"
  mv "$work/prefix" "$gtest_prefix"
  rm -rf "$work"
fi
if [ $wlr_missing -eq 1 ]; then
  work=$VORLANE_CACHE/wlroots-src
  rm -rf "$work" && mkdir -p "$work" "$wlr_protocols"
  (cd "$work" && apt-get source -q --download-only wlroots >/dev/null && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  for name in "${wlr_names[@]}"; do
    cp "$work/src/protocol/$name.xml" "$wlr_protocols/$name.xml.tmp"
    mv "$wlr_protocols/$name.xml.tmp" "$wlr_protocols/$name.xml"
  done
  rm -rf "$work"
fi
# Debian 13's desktops, for the tests that run the savers there.
debian13=$($sudo env VORLANE_CACHE="$VORLANE_CACHE" "$here/tools/debian13-root.sh")
echo "setup: ready (libjpeg-turbo and GoogleTest for mingw-w64 in $jpeg_prefix and $gtest_prefix," \
  "wlroots protocols in $wlr_protocols, Debian 13 in $debian13)"
