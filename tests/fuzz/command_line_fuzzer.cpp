// Arbitrary text as the whole command line, program name included: whatever it says, the
// parse ends, names one of the five modes, and carries a parent window only for the modes
// that take one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/win32_portable/command_line.h"

namespace {

constexpr std::intptr_t kForegroundWindow = 0x5eed;

std::intptr_t foregroundWindow() {
    return kForegroundWindow;
}

bool takesParent(SaverMode mode) {
    return mode == SaverMode::Preview || mode == SaverMode::Configure ||
           mode == SaverMode::ChangePassword;
}

bool modeInRange(SaverMode mode) {
    const auto value = static_cast<std::int32_t>(mode);
    return value >= static_cast<std::int32_t>(SaverMode::None) &&
           value <= static_cast<std::int32_t>(SaverMode::Saver);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size, NUL-terminated copy, so that a read past the end is caught.
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    const CommandLine withQuery = parseCommandLine(text.data(), foregroundWindow);
    const CommandLine withoutQuery = parseCommandLine(text.data(), nullptr);
    if (!modeInRange(withQuery.mode) || withQuery.mode != withoutQuery.mode) __builtin_trap();
    if (!takesParent(withQuery.mode) && (withQuery.parent != 0 || withoutQuery.parent != 0)) {
        __builtin_trap();
    }
    // The foreground window stands in only for a bare /c; the parse itself never changes.
    if (withQuery.parent != withoutQuery.parent &&
        !(withQuery.mode == SaverMode::Configure && withQuery.parent == kForegroundWindow &&
          withoutQuery.parent == 0)) {
        __builtin_trap();
    }
    return 0;
}
