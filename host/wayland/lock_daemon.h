#pragma once

// --lock with -f: the command returns only once the session is locked, and the lock goes on in
// a process of its own. The fork comes first of all, before any thread or connection exists
// (a fork copies only the thread that makes it, and Mesa's and PAM's threads would be missing
// from the copy); the first process then waits for the word from the second.

// In the process that goes on to lock: returns true, with *readyDescriptor the end to tell the
// first through. The first process never returns: it ends with status 0 once told that the
// session is locked, else with the status of the second (which has said why). False, with
// problem set, when there is no second process.
bool daemonizeUntilLocked(int* readyDescriptor, const char** problem);

// Tells the waiting process that the session is locked, once; -1 does nothing.
void announceLocked(int* readyDescriptor);
