#pragma once

#include <cstdint>

// What the screen-saver command line asks the program to do.
enum class SaverMode : std::int32_t {
    None = 0,
    Configure = 1,
    ChangePassword = 2,
    Preview = 3,
    Saver = 4,
};

struct CommandLine {
    SaverMode mode = SaverMode::None;
    std::intptr_t parent = 0;  // the parent window handle as a number; 0 when there is none
};

// Answers the current foreground window (GetForegroundWindow on Windows) for a bare /c.
using ForegroundWindowQuery = std::intptr_t (*)();

// Reads the whole command line, program name included. Portable: it only reads the text.
CommandLine parseCommandLine(const char* text, ForegroundWindowQuery foregroundWindow);
