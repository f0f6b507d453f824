/*
 * Reads the mode and, for some modes, a window handle from the raw command line. After the
 * program's name and one optional dash or slash, a single letter in either case picks the mode.
 * For example, "saver.scr /p 1234" gives Preview with parent 1234.
 */
#include "host/win32_portable/command_line.h"

#include <cstdlib>

namespace {

const char* skipProgramName(const char* cursor) {
    if (*cursor == '"') {
        ++cursor;
        while (*cursor != '\0' && *cursor != '"') ++cursor;
    } else {
        while (*cursor != '\0' && *cursor != ' ') ++cursor;
    }
    // Steps past the closing quote or the space, but stays on the terminator when the text ends
    // there.
    if (*cursor != '\0') ++cursor;
    return cursor;
}

const char* skipSpaces(const char* cursor) {
    while (*cursor == ' ') ++cursor;
    return cursor;
}

const char* skipSpacesAndColons(const char* cursor) {
    while (*cursor == ' ' || *cursor == ':') ++cursor;
    return cursor;
}

std::intptr_t readHandle(const char* cursor) {
    // atoi stops at the first character that is no digit and gives 0 when there is no number, so
    // "/p" alone yields a null parent.
    return static_cast<std::intptr_t>(std::atoi(skipSpacesAndColons(cursor)));
}

}  // namespace

CommandLine parseCommandLine(const char* text, ForegroundWindowQuery foregroundWindow) {
    CommandLine result;
    const char* cursor = skipSpaces(skipProgramName(text != nullptr ? text : ""));
    if (*cursor == '\0') {
        result.mode = SaverMode::Configure;
        return result;
    }
    if (*cursor == '-' || *cursor == '/') ++cursor;

    switch (*cursor) {
        case 'p':
        case 'P':
        case 'l':
        case 'L':
            result.mode = SaverMode::Preview;
            result.parent = readHandle(cursor + 1);
            break;
        case 's':
        case 'S':
            result.mode = SaverMode::Saver;
            break;
        case 'c':
        case 'C': {
            result.mode = SaverMode::Configure;
            const char* rest = skipSpacesAndColons(cursor + 1);
            // A bare "/c" takes the foreground window as parent, while "/c:1234" names 1234
            // itself.
            if (*rest == '\0') {
                result.parent = foregroundWindow != nullptr ? foregroundWindow() : 0;
            } else {
                result.parent = readHandle(rest);
            }
            break;
        }
        case 'a':
        case 'A':
            result.mode = SaverMode::ChangePassword;
            result.parent = readHandle(cursor + 1);
            break;
        default:
            break;
    }
    return result;
}
