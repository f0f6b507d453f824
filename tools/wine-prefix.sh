#!/usr/bin/env bash
# Makes a Wine prefix at $1 from a template that wineboot initialised once (a fresh wineboot
# takes about ten seconds). The prefix is a tree of hard links into the template, a few
# megabytes and a fraction of a second instead of a copy of some 700 MB, so nothing may write
# through a link: the files Wine rewrites in place (the registry, the timestamp that wineboot
# checks, the .ini files) are private copies, and a test that replaces a file of the prefix
# removes the link first (cp --remove-destination). With no argument it only makes sure that the
# template exists.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
prefix=${1:-}
[ -n "$prefix" ] && [ -f "$prefix/system.reg" ] && exit 0
template=$VORLANE_WINE_TEMPLATE
if [ ! -f "$template/.ready" ]; then
    lock="$template.lock"
    mkdir -p "$(dirname "$template")"
    exec 9>"$lock"
    flock 9
    if [ ! -f "$template/.ready" ]; then
        rm -rf "$template"
        WINEPREFIX="$template" "$WINE" wineboot -i >/dev/null 2>&1
        WINEPREFIX="$template" "$WINESERVER" -w
        touch "$template/.ready"
    fi
    flock -u 9
fi
[ -n "$prefix" ] || exit 0
mkdir -p "$(dirname "$prefix")"
rm -rf "$prefix"
# Another file system cannot hold links into the template: a copy then.
if ! cp -a --link "$template" "$prefix" 2>/dev/null; then
    rm -rf "$prefix"
    cp -a "$template" "$prefix"
fi
rm -f "$prefix/.ready"
(
    cd "$template"
    find . -maxdepth 1 -type f \( -name '*.reg' -o -name '.update-timestamp' \) -print
    find ./drive_c/windows -maxdepth 1 -type f -iname '*.ini' -print
) | while IFS= read -r file; do
    cp -p --remove-destination "$template/$file" "$prefix/$file"
done
