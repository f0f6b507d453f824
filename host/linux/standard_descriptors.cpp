#include "host/linux/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool isClosed(int descriptor) {
    return fcntl(descriptor, F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

bool openStandardDescriptors(ClosedStandardDescriptors* closed) {
    bool* const flags[3] = {&closed->input, &closed->output, &closed->errors};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        *flags[descriptor] = isClosed(descriptor);
        if (!*flags[descriptor]) continue;
        // The lowest free number is this one, since those below it are open by now. No
        // O_CLOEXEC: the helpers the saver starts inherit it as theirs.
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return false;
        if (opened != descriptor) {
            const bool moved = dup2(opened, descriptor) == descriptor;
            close(opened);
            if (!moved) return false;
        }
    }
    return true;
}
