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
