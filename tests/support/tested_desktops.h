#pragma once
// What the end-to-end tests ran the savers on, for the README's table of desktops: each test
// that starts a compositor or a screen saver daemon notes it, with the release it runs on (this
// machine's, or that of the Debian 13 copy the test runs in) and the version that the program
// itself reports. The notes go into the build's folder (VORLANE_TESTED_DESKTOPS_DIR, or the
// folder VORLANE_TESTED_DESKTOPS names), and only when it is there: the ctest fixture that runs
// before the tests makes it empty. Each release and desktop is one small file in it, so that
// tests side by side never write the same line twice. tools/tested-desktops.sh makes the table.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The release from /etc/os-release: "Debian 12".
inline std::string testedRelease() {
    std::ifstream file("/etc/os-release");
    std::string line;
    std::string name;
    std::string version;
    auto value = [](const std::string& entry) {
        std::string text = entry.substr(entry.find('=') + 1);
        if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
        return text;
    };
    while (std::getline(file, line)) {
        if (line.rfind("NAME=", 0) == 0) name = value(line);
        if (line.rfind("VERSION_ID=", 0) == 0) version = value(line);
    }
    // "Debian GNU/Linux" is Debian.
    if (name.rfind("Debian", 0) == 0) name = "Debian";
    return name + " " + version;
}

// The first word of the command's output that starts with a digit: "1.10.1" of "sway version
// 1.10.1", "6.09" of "xscreensaver 6.09 (07-Jun-2024) …".
inline std::string reportedVersion(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
    std::istringstream words(output);
    std::string word;
    while (words >> word) {
        if (std::isdigit(static_cast<unsigned char>(word[0]))) return word;
    }
    return "";
}

// Notes that this test ran the savers on desktop (a name such as "sway", "xscreensaver"), its
// version what versionCommand prints.
inline void noteTestedDesktop(const std::string& desktop, const std::string& versionCommand) {
    const char* folder = std::getenv("VORLANE_TESTED_DESKTOPS");
#ifdef VORLANE_TESTED_DESKTOPS_DIR
    if (folder == nullptr || *folder == '\0') folder = VORLANE_TESTED_DESKTOPS_DIR;
#endif
    if (folder == nullptr || *folder == '\0' || access(folder, W_OK) != 0) return;
    const std::string release = testedRelease();
    const std::string version = reportedVersion(versionCommand);
    std::string file = std::string(folder) + "/" + release + " " + desktop;
    for (char& c : file) {
        if (c == ' ') c = '-';
    }
    std::ofstream(file) << release << "|" << desktop << "|" << version << "\n";
}
