#pragma once

// No signal unlocks the session: while it is locked SIGTERM, SIGINT and SIGHUP are ignored, so
// that an idle daemon's or a terminal's end leaves the lock in place. SIGUSR1 is the one way in
// from outside (as other Wayland lockers have it, for the user's own scripts): it asks for the
// unlock.

// Installs the handler for SIGUSR1; false, with problem set, on failure.
bool installUnlockSignal(const char** problem);

// Becomes readable once SIGUSR1 has come.
int unlockSignalDescriptor();

// Whether SIGUSR1 has come; empties the pipe.
bool unlockSignalCame();

// From here on SIGTERM, SIGINT and SIGHUP do nothing; a stop asked for before is still seen by
// stopRequestSignal, so that a lock not yet asked for can still end by it.
void ignoreStopSignals();
