#pragma once

// What the Linux savers' command lines have in common: an option is written with one dash or
// two, and numbers are plain non-negative decimals with an upper bound.

// Whether argument is the option name, as "-name" or "--name".
bool isOption(const char* argument, const char* name);

// A non-negative decimal integer no larger than largest, with nothing before or after it.
bool parseBoundedDecimal(const char* text, long largest, long* value);

// A delay as -delay takes it: a non-negative decimal integer of microseconds, an hour at most.
bool parseDelay(const char* text, long* microseconds);

// What an option taker made of argv[*index], for options that both savers take.
enum class OptionTaken {
    NotOurs,       // not one of its options: the caller's own parse goes on with it
    Taken,         // taken, with its value if it has one; index moved past them
    MissingValue,  // the option's value is missing
    UnfitValue,    // the value is not one the option takes
};
