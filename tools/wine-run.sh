#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests: the prefix in WINEPREFIX (made from the
# template prefix when it does not exist yet), on the display in DISPLAY, quietly; a run that
# Wine itself broke runs again (wine_run_unbroken in wine-env.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
: "${DISPLAY:?DISPLAY must name the test display}"
source "$here/wine-env.sh"
"$here/wine-prefix.sh" "$WINEPREFIX"
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
status=0
wine_run_unbroken "$output" "$errors" "$@" || status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
