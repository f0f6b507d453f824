#!/usr/bin/env bash
# The template prefix that every test prefix links into must come out of the suite as it went
# in, byte for byte:
#   wine_template.sh record MANIFEST   makes sure the template exists and lists it
#   wine_template.sh check MANIFEST    fails when any file was added, removed or changed
# The list holds each file's path, size, modification time and hash, and each link's target.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/tools/wine-env.sh"
mode=${1:?record or check}
manifest=${2:?manifest file}

list() {
    cd "$VORLANE_WINE_TEMPLATE"
    find . -type l -printf '%p -> %l\n' | LC_ALL=C sort
    find . -type f -printf '%p\0' | LC_ALL=C sort -z |
        xargs -0 -r stat -c '%n %s %Y' | sed 's/^/stat /'
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha1sum
}

case "$mode" in
    record)
        "$root/tools/wine-prefix.sh"
        mkdir -p "$(dirname "$manifest")"
        list >"$manifest"
        echo "template $VORLANE_WINE_TEMPLATE: $(grep -c '^stat ' "$manifest") files"
        ;;
    check)
        [ -s "$manifest" ] || { echo "FAIL: no manifest $manifest" >&2; exit 1; }
        if ! diff -u "$manifest" <(list) >"$manifest.diff"; then
            echo "FAIL: the template $VORLANE_WINE_TEMPLATE changed:" >&2
            head -n 40 "$manifest.diff" >&2
            exit 1
        fi
        echo "template $VORLANE_WINE_TEMPLATE unchanged"
        ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
