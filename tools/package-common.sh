# Sourced by tools/make-deb.sh and tools/make-zip.sh: package_setup NAME BUILD_DIR OUT_DIR sets
# root (the source tree), build and out (absolute), version (the project's, from the header
# that CMake generates in the build) and SOURCE_DATE_EPOCH (the last commit's time, so that
# dates and member times are reproducible), and makes what it writes world-readable.
package_setup() {  # NAME BUILD_DIR OUT_DIR
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build=$(cd "$2" && pwd)
    mkdir -p "$3"
    out=$(cd "$3" && pwd)
    umask 022
    version=$(sed -n 's/^#define VORLANE_VERSION "\(.*\)"$/\1/p' "$build/generated/vorlane_version.h")
    [ -n "$version" ] || { echo "$1: no version in $build/generated" >&2; exit 1; }
    : "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"
    export SOURCE_DATE_EPOCH
}

# The files that both Windows packages carry, into the folder STAGE: the stripped vorlane.scr
# of the build, README.txt (for VERSION) and LICENSE.txt, the texts in Windows' line endings,
# all dated SOURCE_DATE_EPOCH. Needs package_setup first.
stage_windows_files() {  # STAGE VERSION
    cp "$build/host/win32/vorlane.scr" "$1/vorlane.scr"
    # The static C++ runtime brings its symbols and debugging sections; the resources stay.
    "${STRIP:-x86_64-w64-mingw32-strip}" "$1/vorlane.scr"
    sed -e "s/@VERSION@/$2/g" -e 's/$/\r/' "$root/resources/windows-readme.txt" >"$1/README.txt"
    sed -e 's/$/\r/' "$root/LICENSE" >"$1/LICENSE.txt"
    touch -d "@$SOURCE_DATE_EPOCH" "$1/vorlane.scr" "$1/README.txt" "$1/LICENSE.txt"
}
