#include "pictures/xscreensaver_preferences.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pictures/picture_files.h"
#include "pictures/picture_report.h"

namespace {

// Far more than a settings file holds; a bigger one is not read past this.
constexpr std::size_t kMostSettingsBytes = 1 << 20;

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value of "name:" on a resource line, or false when the line sets something else.
bool resourceValue(const std::string& line, const char* name, std::string* value) {
    const std::string key = trimmed(line.substr(0, line.find(':')));
    if (line.find(':') == std::string::npos || strcasecmp(key.c_str(), name) != 0) return false;
    *value = trimmed(line.substr(line.find(':') + 1));
    return true;
}

bool isTrue(const std::string& value) {
    for (const char* word : {"true", "yes", "on", "1"}) {
        if (strcasecmp(value.c_str(), word) == 0) return true;
    }
    return false;
}

std::string resolved(const std::string& path, const std::string& home) {
    // Left as it is, so that the loader can say what it is rather than look for a folder.
    if (isFeedAddress(path)) return path;
    if (path == "~") return home;
    if (path.compare(0, 2, "~/") == 0) return home + path.substr(1);
    if (!path.empty() && path[0] != '/') return home + "/" + path;
    return path;
}

// The last value of name in text, as xscreensaver reads its file; false when none is set.
bool lastValue(const std::string& text, const char* name, std::string* value) {
    bool found = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (resourceValue(text.substr(start, end - start), name, value)) found = true;
        start = end + 1;
    }
    return found;
}

// The whole of home/.xscreensaver; empty when there is none, and when it is no regular file of
// at most kMostSettingsBytes, which one line says.
std::string settingsText(const std::string& home, std::FILE* messages, const char* program) {
    if (home.empty()) return "";
    const std::string path = home + "/.xscreensaver";
    std::vector<unsigned char> bytes;
    std::string problem;
    if (!readPictureFile(path, kMostSettingsBytes, &bytes, &problem)) {
        // Having none is the usual case, and nothing to say.
        if (problem != std::strerror(ENOENT)) {
            std::fprintf(messages, "%s: ignoring %s: %s\n", program, printableName(path).c_str(),
                         problem.c_str());
        }
        return "";
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

bool isFeedAddress(const std::string& folder) {
    const std::size_t separator = folder.find("://");
    if (separator == std::string::npos || separator == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(folder[0]))) return false;
    for (std::size_t i = 1; i < separator; ++i) {
        const unsigned char c = static_cast<unsigned char>(folder[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::string xscreensaverImageFolder(const std::string& text, const std::string& home) {
    bool chooseRandom = false;
    std::string folder;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::string value;
        if (resourceValue(line, "chooseRandomImages", &value)) chooseRandom = isTrue(value);
        if (resourceValue(line, "imageDirectory", &value)) folder = value;
    }
    if (!chooseRandom || folder.empty()) return "";
    return resolved(folder, home);
}

std::string xscreensaverImageFolderOf(const std::string& home, std::FILE* messages,
                                      const char* program) {
    if (home.empty()) return "";
    return xscreensaverImageFolder(settingsText(home, messages, program), home);
}

bool xscreensaverAllowsDesktopPictures(const std::string& text) {
    std::string value;
    if (!lastValue(text, "grabDesktopImages", &value)) return true;
    for (const char* word : {"false", "no", "off", "0"}) {
        if (strcasecmp(value.c_str(), word) == 0) return false;
    }
    return true;
}

bool xscreensaverAllowsDesktopPicturesOf(const std::string& home, std::FILE* messages,
                                         const char* program) {
    return xscreensaverAllowsDesktopPictures(settingsText(home, messages, program));
}
