#pragma once
// The saver program (VORLANE_PROGRAM) as a child process, for the tests that run it against
// real display servers.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/seconds.h"

extern char** environ;

inline std::string readFile(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}
// The saver the tests run: this build's, or the one that VORLANE_SAVER names, as when the tests
// judge the saver a package installed.
inline const char* saverProgram() {
    const char* installed = std::getenv("VORLANE_SAVER");
    return installed != nullptr && *installed != '\0' ? installed : VORLANE_PROGRAM;
}

// Defined below, with the other readings of /proc.
inline double cpuSeconds(pid_t pid);

// The saver as a child process, its standard output and error going to files of their own.
class SaverProcess {
public:
    SaverProcess() = default;
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;
    ~SaverProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const std::string& path : {outPath_, errPath_}) {
            if (!path.empty()) unlink(path.c_str());
        }
    }

    // The X server for the next start, instead of the one DISPLAY names.
    void useDisplay(const std::string& name) { setVariable("DISPLAY", name); }

    // A variable of the next start's environment, in place of the test's own value.
    void setVariable(const std::string& name, const std::string& value) {
        variables_.emplace_back(name, value);
    }

    // The next start has descriptors 0, 1 and 2 closed, as `saver <&- >&- 2>&-` has them;
    // output() and errors() are then empty.
    void closeStandardDescriptors() { closeStandard_ = true; }

    // The words the next start puts before the program: a tool that starts it as another user,
    // for instance, and then execs it in the same process.
    void startThrough(const std::vector<std::string>& words) { through_ = words; }

    // windowVariable, when not null, becomes XSCREENSAVER_WINDOW; otherwise it is unset.
    bool start(const std::vector<std::string>& arguments, const char* windowVariable = nullptr) {
        outPath_ = makeTempFile();
        errPath_ = makeTempFile();
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "XSCREENSAVER_WINDOW=", 20) == 0) continue;
            if (overridden(*entry)) continue;
            environment.push_back(*entry);
        }
        for (const auto& variable : variables_) {
            environment.push_back(variable.first + "=" + variable.second);
        }
        if (windowVariable != nullptr) {
            environment.push_back(std::string("XSCREENSAVER_WINDOW=") + windowVariable);
        }
#ifdef VORLANE_KEEP_DRIVER_LOADED
        // Closing the display unloads Mesa's driver, and with it the globals that still hold
        // the driver's own lists; LeakSanitizer would then report them as the program's leaks.
        environment.push_back(std::string("LD_PRELOAD=") + VORLANE_KEEP_DRIVER_LOADED);
#endif
        std::vector<std::string> argv = through_;
        argv.push_back(saverProgram());
        argv.insert(argv.end(), arguments.begin(), arguments.end());

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (closeStandard_) {
            for (int descriptor = 0; descriptor < 3; ++descriptor) {
                posix_spawn_file_actions_addclose(&actions, descriptor);
            }
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_TRUNC, 0);
            posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_TRUNC, 0);
        }
        std::vector<char*> argvPointers = pointers(argv);
        std::vector<char*> environmentPointers = pointers(environment);
        const int failed = posix_spawnp(&pid_, argvPointers[0], &actions, nullptr,
                                        argvPointers.data(), environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) pid_ = -1;
        return failed == 0;
    }

    // The wait status once the process has ended within the time given; false if it still runs.
    bool waitForExit(double timeoutSeconds, int* status) {
        const double deadline = secondsNow() + timeoutSeconds;
        do {
            if (waitpid(pid_, status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            pause(0.005);
        } while (secondsNow() < deadline);
        return false;
    }

    // As waitForExit, and also the CPU time, in seconds, that the process had used when it
    // ended: read while it is a zombie, before it is reaped.
    bool waitForExit(double timeoutSeconds, int* status, double* cpuAtEnd) {
        const double deadline = secondsNow() + timeoutSeconds;
        do {
            siginfo_t info = {};
            if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_) {
                *cpuAtEnd = cpuSeconds(pid_);
                return waitForExit(0.0, status);
            }
            pause(0.005);
        } while (secondsNow() < deadline);
        return false;
    }

    pid_t pid() const {
        return pid_;
    }

    bool running() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
        return pid_ > 0;
    }

    void signal(int number) {
        kill(pid_, number);
    }
    std::string output() const {
        return readFile(outPath_);
    }
    std::string errors() const {
        return readFile(errPath_);
    }

private:
    bool overridden(const char* entry) const {
        for (const auto& variable : variables_) {
            const std::string& name = variable.first;
            if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') {
                return true;
            }
        }
        return false;
    }
    static std::string makeTempFile() {
        char path[] = "/tmp/vorlane-saver-test-XXXXXX";
        const int file = mkstemp(path);
        if (file >= 0) close(file);
        return path;
    }
    static std::vector<char*> pointers(std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings) result.push_back(&s[0]);
        result.push_back(nullptr);
        return result;
    }

    pid_t pid_ = -1;
    bool closeStandard_ = false;
    std::string outPath_;
    std::string errPath_;
    std::vector<std::pair<std::string, std::string>> variables_;
    std::vector<std::string> through_;
};

// What the process's descriptors 0, 1 and 2 lead to, as /proc names them ("/dev/null",
// "socket:[…]", …), one a line; a descriptor that is not open is an empty line.
inline std::string standardDescriptorTargets(pid_t pid) {
    std::string targets;
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        const std::string link =
            "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor);
        char target[256];
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0) targets.append(target, static_cast<size_t>(length));
        targets += "\n";
    }
    return targets;
}

// CPU time, user and system, of all the threads of the process so far, in seconds; negative
// once it has gone.
inline double cpuSeconds(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name, which is in parentheses and may hold spaces; utime and
    // stime are the 14th and 15th of the whole line.
    const size_t end = stat.rfind(") ");
    if (end == std::string::npos) return -1.0;
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (std::sscanf(stat.c_str() + end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                    &user, &system) != 2) {
        return -1.0;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A share of a core judged over one window of a few seconds can meet a moment of the machine's
// own (a busy host starves the saver, or the saver catches up): windows follow one another
// until one's share is below (or above) the bound, for up to the time given. The last share
// measured goes to *share.
inline bool cpuShareComesTo(pid_t pid, bool below, double bound, double windowSeconds,
                            double timeoutSeconds, double* share) {
    const double deadline = secondsNow() + timeoutSeconds;
    do {
        const double startTime = secondsNow();
        const double startCpu = cpuSeconds(pid);
        pause(windowSeconds);
        const double endCpu = cpuSeconds(pid);
        if (startCpu < 0.0 || endCpu < 0.0) return false;
        *share = (endCpu - startCpu) / (secondsNow() - startTime);
        if (below ? *share < bound : *share > bound) return true;
    } while (secondsNow() < deadline);
    return false;
}

// Threads of a process whose name llvmpipe gives its rendering threads; -1 when the process
// has gone.
inline int llvmpipeThreads(pid_t pid) {
    int found = 0;
    // Thread ids are not contiguous, so every task the process lists is read.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(tasks.c_str());
    if (directory == nullptr) return -1;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        const std::string name = readFile(tasks + "/" + entry->d_name + "/comm");
        if (name.rfind("llvmpipe-", 0) == 0) ++found;
    }
    closedir(directory);
    return found;
}

// Waits up to the time given until the process has that many llvmpipe threads (a new GL display
// starts its own and the old one's end); the last count seen goes to *seen.
inline bool llvmpipeThreadsComeTo(pid_t pid, int wanted, double timeoutSeconds, int* seen) {
    const double deadline = secondsNow() + timeoutSeconds;
    do {
        *seen = llvmpipeThreads(pid);
        if (*seen == wanted) return true;
        pause(0.1);
    } while (secondsNow() < deadline);
    return false;
}

// How a saver told to stop by a signal ends: torn down and silent, then killed by that very
// signal, as a process without a handler for it would be.
inline ::testing::AssertionResult endedBySignal(SaverProcess& saver, int signalNumber,
                                                double timeoutSeconds) {
    int status = 0;
    if (!saver.waitForExit(timeoutSeconds, &status)) {
        return ::testing::AssertionFailure() << "still running after " << timeoutSeconds << " s";
    }
    if (!WIFSIGNALED(status)) {
        return ::testing::AssertionFailure()
               << "exited with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
               << " instead of dying by signal " << signalNumber << "\n"
               << saver.errors();
    }
    if (WTERMSIG(status) != signalNumber) {
        return ::testing::AssertionFailure()
               << "killed by signal " << WTERMSIG(status) << ", not " << signalNumber;
    }
    if (!saver.errors().empty() || !saver.output().empty()) {
        return ::testing::AssertionFailure() << "it wrote: " << saver.output() << saver.errors();
    }
    return ::testing::AssertionSuccess();
}
