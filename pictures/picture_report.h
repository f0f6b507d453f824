#pragma once

#include <cstdio>
#include <string>

// The lines the picture loader writes about what it skips. A folder full of bad files must not
// flood the terminal or xscreensaver's log: a few are named, the rest counted in one line at
// the end of the load. Every name is shown with its control characters escaped, so that one
// file is one line and nothing in a name reaches the terminal as a command.
struct PictureReport {
    std::FILE* stream = stderr;
    const char* program = "vorlane";  // each line starts with it, as the saver's other messages
    int namesLeft = 6;
    int unnamed = 0;     // skipped in this load without a name
    bool quiet = false;  // the pictures shown are kept and that was said: nothing more
    bool noneUsableSaid = false;
    bool keptSaid = false;
    bool passedOverSaid = false;
};

// name with every byte that is no printable character shown as an escape: \n, \r, \t, \\ and
// \ooo (octal: \033 for escape) for the rest, and C1 controls and bytes that are no UTF-8 too.
// Printable UTF-8 stays as it is.
std::string printableName(const std::string& name);

// "PROGRAM: skipping PATH: WHY", while the budget lasts; counted after that.
void reportSkipped(PictureReport* report, const std::string& path, const std::string& why);

// At the end of a load: "PROGRAM: skipped N more files without naming them", when there were.
void reportUnnamedCount(PictureReport* report);

// Once per run: no picture in folder could be used, so the carried ones stay. why, when not
// empty, says what is wrong with the folder itself, in the same line.
void reportNoneUsable(PictureReport* report, const std::string& folder,
                      const std::string& why = "");

// No picture in folder can be used now, but those shown before are kept: said once, and the
// report stays quiet until a load succeeds again (clearKept). why as above.
void reportKeptPictures(PictureReport* report, const std::string& folder,
                        const std::string& why = "");
void clearKept(PictureReport* report);

// Once per run: folder is not entered, for why ("a kernel file system").
void reportPassedOver(PictureReport* report, const std::string& folder, const char* why);

// address is a feed's, which the saver does not read: the carried pictures stay.
void reportFeed(PictureReport* report, const std::string& address);
