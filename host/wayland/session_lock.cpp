/*
 * Keeps a SessionLock in step with the compositor: its events only set flags on the struct, and
 * those flags decide which request may still end the lock object.
 */
#include "host/wayland/session_lock.h"

#include "ext-session-lock-v1-client.h"

namespace {

void lockLocked(void* data, ext_session_lock_v1*) {
    static_cast<SessionLock*>(data)->locked = true;
}

void lockFinished(void* data, ext_session_lock_v1*) {
    static_cast<SessionLock*>(data)->finished = true;
}

const ext_session_lock_v1_listener kLockListener = {lockLocked, lockFinished};

}  // namespace

void requestSessionLock(ext_session_lock_manager_v1* manager, SessionLock* out) {
    out->lock = ext_session_lock_manager_v1_lock(manager);
    // The listener keeps out's address, so the struct must not move while the lock object lives.
    ext_session_lock_v1_add_listener(out->lock, &kLockListener, out);
}

void unlockSession(SessionLock& lock) {
    // Unlocking before the locked event is a protocol error, so the call does nothing until then.
    if (lock.lock == nullptr || !lock.locked) return;
    ext_session_lock_v1_unlock_and_destroy(lock.lock);
    lock.lock = nullptr;
    lock.locked = false;
}

void abandonSessionLock(SessionLock& lock) {
    if (lock.lock == nullptr) return;
    if (lock.finished) {
        ext_session_lock_v1_destroy(lock.lock);
    } else {
        // Only this program's record of it: the compositor hears nothing, and keeps the lock.
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(lock.lock));
    }
    lock.lock = nullptr;
}
