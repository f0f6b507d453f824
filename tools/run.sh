#!/usr/bin/env bash
# Sets up, builds and starts the saver: on Linux the native X11 saver, in a window of its own
# on your display (or, with no display, for a few seconds on a private Xvfb, printing the path
# of a screenshot). tools/run-windows.sh runs the Windows vorlane.scr under Wine instead.
set -euo pipefail
exec "$(dirname "$0")/run-linux.sh" "$@"
