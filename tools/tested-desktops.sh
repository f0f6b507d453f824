#!/usr/bin/env bash
# The README's table of the desktops and releases the savers are tested on, made from what the
# tests noted in a build's folder (tests/support/tested_desktops.h: one file a release and
# desktop, "RELEASE|DESKTOP|VERSION"; tools/test-desktops.sh notes its own the same way):
#   tools/tested-desktops.sh FOLDER                 the table's rows of what the folder holds
#   tools/tested-desktops.sh --check FOLDER README  fails unless README's table has every row
#   tools/tested-desktops.sh --write FOLDER README  puts the rows into README's table, in place
#                                                   of those of the same release and desktop
# The table sits between the two marker lines below; it is never written by hand.
set -euo pipefail

begin='<!-- tested-desktops: made by tools/tested-desktops.sh from what the tests ran -->'
end='<!-- end of tested-desktops -->'
header=$'| Release | Desktop | Kind | Version | Tested by |\n|---|---|---|---|---|'

mode=print
case ${1:-} in
--check | --write) mode=${1#--}; shift ;;
esac
[ $# -ge 1 ] || { echo "usage: tested-desktops.sh [--check|--write] FOLDER [README]" >&2; exit 2; }
folder=$1
readme=${2:-}
[ "$mode" = print ] || [ -f "$readme" ] || { echo "tested-desktops: no README given" >&2; exit 2; }

kind() {
    case $1 in
    xscreensaver) echo "screen saver daemon (X11)" ;;
    swayidle) echo "idle daemon (Wayland)" ;;
    *) echo "compositor (Wayland)" ;;
    esac
}

# The rows of the folder's notes, sorted by release and desktop.
noted_rows() {
    local file release desktop version by
    for file in "$folder"/*; do
        [ -f "$file" ] || continue
        IFS='|' read -r release desktop version by <"$file"
        [ -n "$by" ] || by="the suite (tools/test.sh)"
        printf '| %s | %s | %s | %s | %s |\n' "$release" "$desktop" "$(kind "$desktop")" \
            "$version" "$by"
    done | sort -t'|' -k2,2 -k3,3
}

# The rows of README's table now.
readme_rows() {
    awk -v begin="$begin" -v end="$end" '
        $0 == begin { inside = 1; next }
        $0 == end { inside = 0 }
        inside && /^\| / && !/^\| Release / { print }' "$readme"
}

rows=$(noted_rows)
case $mode in
print)
    echo "$header"
    [ -z "$rows" ] || echo "$rows"
    ;;
check)
    grep -qxF "$begin" "$readme" || { echo "tested-desktops: $readme has no table" >&2; exit 1; }
    missing=$(comm -23 <(echo "$rows" | sed '/^$/d' | sort) <(readme_rows | sort))
    if [ -n "$missing" ]; then
        echo "tested-desktops: $readme's table lacks what the tests ran (tools/tested-desktops.sh --write $folder $readme):" >&2
        echo "$missing" >&2
        exit 1
    fi
    echo "the README's table holds the $(echo "$rows" | sed '/^$/d' | wc -l) desktops the tests ran"
    ;;
write)
    # A row of the same release and desktop as a noted one gives way to it.
    key() { awk -F'|' '{ gsub(/^ +| +$/, "", $2); gsub(/^ +| +$/, "", $3); print $2 "|" $3 }'; }
    kept=$(readme_rows | while IFS= read -r row; do
        k=$(echo "$row" | key)
        echo "$rows" | key | grep -qxF "$k" || echo "$row"
    done)
    table=$({ echo "$header"; { [ -z "$kept" ] || echo "$kept"; [ -z "$rows" ] || echo "$rows"; } |
        sort -t'|' -k2,2 -k3,3; })
    if grep -qxF "$begin" "$readme"; then
        awk -v begin="$begin" -v end="$end" -v table="$table" '
            $0 == begin { print; print table; skip = 1; next }
            $0 == end { skip = 0 }
            !skip { print }' "$readme" >"$readme.new"
        mv "$readme.new" "$readme"
    else
        echo "tested-desktops: $readme has no table to write into (the marker lines)" >&2
        exit 1
    fi
    ;;
esac
