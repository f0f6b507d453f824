/*
 * Writes the usage text and flushes it at once, because a buffered write may fail only at the
 * flush.
 */
#include "host/linux/help_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int writeHelpText(const char* program, const char* text, const ClosedStandardDescriptors& closed) {
    if (closed.output) {
        std::fprintf(stderr, "%s: cannot write the help text: standard output is closed\n",
                     program);
        return 1;
    }
    // Without this, a failure that sets no errno would be reported with a stale reason.
    errno = 0;
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    if (written) return 0;
    const int reason = errno;
    std::fprintf(stderr, "%s: cannot write the help text: %s\n", program,
                 reason != 0 ? std::strerror(reason) : "the write failed");
    return 1;
}
