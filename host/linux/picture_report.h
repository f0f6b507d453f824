#pragma once

#include <cstdio>
#include <string>

// The lines the picture loader writes about what it skips. A folder full of bad files must not
// flood the terminal or xscreensaver's log: a few are named, then one line says more were not.
struct PictureReport {
    std::FILE* stream = stderr;
    const char* program = "vorlane";  // each line starts with it, as the saver's other messages
    int namesLeft = 6;
    bool moreSaid = false;
    bool noneUsableSaid = false;
};

// "PROGRAM: skipping PATH: WHY", while the budget lasts.
void reportSkipped(PictureReport* report, const std::string& path, const std::string& why);

// Once per run: no picture in folder could be used, so the carried ones stay.
void reportNoneUsable(PictureReport* report, const std::string& folder);
