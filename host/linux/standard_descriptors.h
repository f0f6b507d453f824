#pragma once

// A program started with its standard input, output or error closed would hand those numbers
// to the first files it opens: the display server's socket could become descriptor 2, and the
// first message would go into the protocol stream. As daemons do, the savers first open
// /dev/null on whichever of 0, 1 and 2 is closed.

// Which of the three were closed before the call.
struct ClosedStandardDescriptors {
    bool input = false;
    bool output = false;
    bool errors = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open; call before anything
// else opens a file. False when /dev/null cannot be opened (nothing can then be said).
bool openStandardDescriptors(ClosedStandardDescriptors* closed);
