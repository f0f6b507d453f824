#pragma once

#include <cstdint>

struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;

// The session lock as the compositor grants it. The session counts as locked only once the
// compositor says so; until then nothing is promised to the user or to whoever started the lock.
struct SessionLock {
    ext_session_lock_v1* lock = nullptr;
    bool locked = false;    // the compositor's locked has come
    bool finished = false;  // its finished has come: refused, or ended by the compositor
};

// Asks the compositor to lock the session; its answer comes as an event.
void requestSessionLock(ext_session_lock_manager_v1* manager, SessionLock* out);

// After locked: tells the compositor to unlock and lets the lock object go. The lock surfaces
// are to be destroyed after it.
void unlockSession(SessionLock& lock);

// Lets the lock object go without unlocking. After finished the compositor is told; otherwise
// (it holds the lock, or may have granted it in an event still on its way, and telling it would
// be a protocol error) only the program's own record goes, and the disconnection that follows
// leaves the session locked.
void abandonSessionLock(SessionLock& lock);
