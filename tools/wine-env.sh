# Sourced by tools/test.sh, the end-to-end tests' lib.sh and the run scripts: which Wine runs,
# how quietly, with which DLL overrides, and where the shared cache lives (the libjpeg cross
# build and the template prefix). A value already set in the environment wins.
VORLANE_CACHE=${VORLANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlane}
VORLANE_WINE_TEMPLATE=${VORLANE_WINE_TEMPLATE:-$VORLANE_CACHE/wine-template}
VORLANE_JPEG_ROOT=${VORLANE_JPEG_ROOT:-$VORLANE_CACHE/libjpeg-turbo-mingw64}
VORLANE_WLR_PROTOCOLS=${VORLANE_WLR_PROTOCOLS:-$VORLANE_CACHE/wlr-protocols}
WINE=${WINE:-/usr/lib/wine/wine64}
# The server itself: Debian's wrapper beside it starts every server with -p0, which ends it the
# moment its last program leaves, often while the next one is already connecting.
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs in a fresh prefix.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export VORLANE_CACHE VORLANE_WINE_TEMPLATE VORLANE_JPEG_ROOT VORLANE_WLR_PROTOCOLS WINE WINESERVER WINEDEBUG \
    WINEDLLOVERRIDES

# One server for the prefix in WINEPREFIX that stays up between programs until
# wine_server_stop: programs started a moment apart then never meet a server, a desktop or
# background services that are shutting down.
wine_server_start() { "$WINESERVER" -p; }

# Ends the server of the prefix PREFIX, and only that one, with the programs it still has.
wine_server_stop() {  # PREFIX
    WINEPREFIX=$1 "$WINESERVER" -k 2>/dev/null || true
    WINEPREFIX=$1 timeout 20 "$WINESERVER" -w 2>/dev/null || true
}
