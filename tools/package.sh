#!/usr/bin/env bash
# Builds the release packages, each from a fresh Release build without the tests:
#   tools/package.sh [OUT_DIR]        (default build/package)
# writes into OUT_DIR
#   vorlane_<version>_<arch>.deb             the native Linux savers, for xscreensaver and for
#                                            Wayland, checked by lintian (tools/make-deb.sh)
#   vorlane-<version>-windows-x86_64.zip     vorlane.scr, README.txt and LICENSE.txt
#                                            (tools/make-zip.sh makes it)
#   vorlane-<version>-x86_64.msi             the same three files as a Windows installer, for
#                                            every user of the machine (tools/make-msi.sh)
# The builds go to build/release-linux and build/release-windows (under VORLANE_BUILD_DIR when
# that is set); both are removed first, so nothing of an earlier build gets in.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
builds=${VORLANE_BUILD_DIR:-$root/build}
cache=${VORLANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlane}
jobs=$(nproc)
mkdir -p "${1:-$root/build/package}"
out=$(cd "${1:-$root/build/package}" && pwd)

"$root/tools/setup.sh"
mkdir -p "$builds"
: "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"
export SOURCE_DATE_EPOCH

fresh_build() {  # fresh_build DIR [cmake args…]: configures DIR from nothing and builds it
    local dir=$1
    shift
    rm -rf "$dir"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF "$@" \
        >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { cat "$dir.build.log"; return 1; }
}

# The Linux savers, with Debian's own hardening flags, as a Debian package would be built.
started=$SECONDS
linux=$builds/release-linux
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
fresh_build "$linux" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
rm -f "$out"/vorlane_*.deb
deb=$("$root/tools/make-deb.sh" "$linux" "$out")
lint_status=0
lintian --fail-on error "$deb" >"$linux.lintian.log" 2>&1 || lint_status=$?
grep -v '^running with root privileges' "$linux.lintian.log" || true
[ $lint_status -eq 0 ] || { echo "package: lintian reports errors" >&2; exit 1; }
linux_seconds=$((SECONDS - started))

# The Windows screen saver, with its read-me and the licence, as a zip (tools/make-zip.sh) and
# as an installer (tools/make-msi.sh).
started=$SECONDS
windows=$builds/release-windows
fresh_build "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVORLANE_JPEG_ROOT="$cache/libjpeg-turbo-mingw64"
rm -f "$out"/vorlane-*-windows-x86_64.zip "$out"/vorlane-*-x86_64.msi
zip_file=$("$root/tools/make-zip.sh" "$windows" "$out")
msi_file=$("$root/tools/make-msi.sh" "$windows" "$out")
windows_seconds=$((SECONDS - started))

echo
echo "packages in $out:"
echo "  $(basename "$deb")  $(stat -c %s "$deb") bytes  (build and package: ${linux_seconds} s)"
echo "  $(basename "$zip_file")  $(stat -c %s "$zip_file") bytes  (build and both packages: ${windows_seconds} s)"
echo "  $(basename "$msi_file")  $(stat -c %s "$msi_file") bytes"
