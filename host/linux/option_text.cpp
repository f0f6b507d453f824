/*
 * Compares option names and parses bounded numbers for the command line, leaving the output
 * untouched when a number is refused.
 */
#include "host/linux/option_text.h"

#include <cstring>

namespace {

// Longer than any saver would want between frames, and far from overflowing the schedule.
constexpr long kLongestDelay = 3600L * 1000L * 1000L;

}  // namespace

bool isOption(const char* argument, const char* name) {
    if (argument[0] != '-') return false;
    const char* rest = argument[1] == '-' ? argument + 2 : argument + 1;
    return std::strcmp(rest, name) == 0;
}

bool parseBoundedDecimal(const char* text, long largest, long* value) {
    if (*text == '\0') return false;
    long parsed = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        parsed = parsed * 10 + (*c - '0');
        // Tested after every digit, so a long number is refused as soon as it passes the bound:
        // with largest 100, "1000" fails at its fourth digit.
        if (parsed > largest) return false;
    }
    *value = parsed;
    return true;
}

bool parseDelay(const char* text, long* microseconds) {
    return parseBoundedDecimal(text, kLongestDelay, microseconds);
}
