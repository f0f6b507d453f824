#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests: the prefix in WINEPREFIX (made from the
# template prefix when it does not exist yet), on the display in DISPLAY, quietly.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
: "${DISPLAY:?DISPLAY must name the test display}"
source "$here/wine-env.sh"
"$here/wine-prefix.sh" "$WINEPREFIX"
exec "$WINE" "$@"
