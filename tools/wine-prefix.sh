#!/usr/bin/env bash
# Makes a Wine prefix at $1 by copying a template that wineboot initialised once; a fresh
# wineboot takes about ten seconds, a copy a fraction of one.
set -euo pipefail
prefix=$1
[ -f "$prefix/system.reg" ] && exit 0
template=${VORLANE_WINE_TEMPLATE:-${VORLANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlane}/wine-template}
wine=${WINE:-/usr/lib/wine/wine64}
if [ ! -f "$template/.ready" ]; then
    lock="$template.lock"
    mkdir -p "$(dirname "$template")"
    exec 9>"$lock"
    flock 9
    if [ ! -f "$template/.ready" ]; then
        rm -rf "$template"
        WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
            "$wine" wineboot -i >/dev/null 2>&1
        WINEPREFIX="$template" "${WINESERVER:-/usr/lib/wine/wineserver64}" -w
        touch "$template/.ready"
    fi
    flock -u 9
fi
mkdir -p "$(dirname "$prefix")"
cp -a "$template" "$prefix"
rm -f "$prefix/.ready"
