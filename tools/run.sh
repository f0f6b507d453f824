#!/usr/bin/env bash
# Sets up, builds and starts the saver: on Linux the native X11 saver, in a window of its own
# on your display (or, with no display, for a few seconds on a private Xvfb, printing the path
# of a screenshot). With --wayland first, the Wayland saver instead (tools/run-wayland.sh): in a
# window on your Wayland desktop, or on a headless sway, printing a screenshot of each output.
# tools/run-windows.sh runs the Windows vorlane.scr under Wine instead.
set -euo pipefail
if [ "${1:-}" = --wayland ]; then
    shift
    exec "$(dirname "$0")/run-wayland.sh" "$@"
fi
exec "$(dirname "$0")/run-linux.sh" "$@"
