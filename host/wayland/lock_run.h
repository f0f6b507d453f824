#pragma once

#include "host/wayland/options.h"

// vorlane-wayland --lock: locks the session with ext-session-lock-v1, draws the kaleidoscope on a
// lock surface of every output, and unlocks for the user's password (or within the grace, or on
// SIGUSR1). The exit status: 0 once unlocked (with -daemonize, the first process's 0 once
// locked), 1 with one line when it could not lock or the compositor went away.
int runLock(const WaylandOptions& options);
