#pragma once
// X servers of a test's own, for the tests that start the saver where a shared display will
// not do.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/saver_process.h"

// An X server of the test's own, on the first free display number, with one connection to it:
// Xvfb, or Xephyr drawing in the server that hostDisplay names.
class PrivateXServer {
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer() {
        // Awake first: closing the connection waits for the server's answer.
        if (pid_ > 0) kill(pid_, SIGCONT);
        if (display_ != nullptr) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool start(const std::vector<std::string>& screenArguments, const char* program = "Xvfb",
               const std::string& hostDisplay = "") {
        if (!launch(screenArguments, program, hostDisplay)) return false;
        display_ = XOpenDisplay(name_.c_str());
        return display_ != nullptr;
    }

    // Starts the server and waits until it accepts connections, without one of the test's own:
    // for a server the test will kill, whose connections would then end the test program. With
    // a display number, the server takes that one or fails.
    bool launch(const std::vector<std::string>& screenArguments, const char* program = "Xvfb",
                const std::string& hostDisplay = "", int displayNumber = -1) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0) environment.push_back(*entry);
        }
        if (!hostDisplay.empty()) environment.push_back("DISPLAY=" + hostDisplay);
        std::vector<char*> environmentPointers;
        for (std::string& entry : environment) environmentPointers.push_back(&entry[0]);
        environmentPointers.push_back(nullptr);
        int ends[2];
        if (pipe(ends) != 0) return false;
        std::vector<std::string> argv = {program,     "-displayfd", "3",
                                         "-nolisten", "tcp",        "-noreset"};
        if (displayNumber >= 0) argv.push_back(":" + std::to_string(displayNumber));
        argv.insert(argv.end(), screenArguments.begin(), screenArguments.end());
        std::vector<char*> pointers;
        for (std::string& argument : argv) pointers.push_back(&argument[0]);
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The read end first: it may be descriptor 3 itself.
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        const int failed = posix_spawnp(&pid_, program, &actions, nullptr, pointers.data(),
                                        environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (failed != 0) {
            pid_ = -1;
            close(ends[0]);
            return false;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        const double deadline = secondsNow() + 30.0;
        while (secondsNow() < deadline) {
            pollfd readable = {ends[0], POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char c = 0;
            if (read(ends[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(ends[0]);
        if (number.empty()) {
            // A server that could not start (its display number taken, say) is reaped, so that
            // tries on other numbers leave no processes behind.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return false;
        }
        name_ = ":" + number;
        return true;
    }

    Display* display() const { return display_; }
    const std::string& name() const { return name_; }
    void signal(int number) { kill(pid_, number); }

    // Kills the server at once, as a crash would end it, reaps it and removes the lock and the
    // socket it leaves behind.
    void killNow() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        const std::string number = name_.substr(1);
        unlink(("/tmp/.X" + number + "-lock").c_str());
        unlink(("/tmp/.X11-unix/X" + number).c_str());
    }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};
