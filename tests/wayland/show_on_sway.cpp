// Shows a Wayland saver on a headless sway of its own and keeps a screenshot of every output:
//   show_on_sway DIR PROGRAM [ARGUMENT…]
// starts sway with two outputs of different sizes, runs PROGRAM on it until each output shows a
// drawn picture where sway's background showed, writes DIR/HEADLESS-N.ppm, stops PROGRAM with
// SIGTERM and prints the screenshots' paths. Status 0 when every output was covered and the
// program died by SIGTERM; 1 otherwise, with what went wrong. tools/run.sh --wayland and the
// package test use it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/wayland/compositor.h"
#include "tests/wayland/saver_pictures.h"

extern char** environ;

namespace {

// Generous, for a busy machine; a covered output is seen within a second or two.
constexpr double kCoverSeconds = 60.0;

double secondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool writePpm(const Image& image, const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << image.width << " " << image.height << "\n255\n";
    file.write(reinterpret_cast<const char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size()));
    return static_cast<bool>(file);
}

pid_t startProgram(const Compositor& compositor, char** argv) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const auto& variable : compositorVariables(compositor)) {
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    execv(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
}

int fail(Compositor& compositor, pid_t program, const std::string& problem) {
    std::fprintf(stderr, "show_on_sway: %s\n", problem.c_str());
    if (program > 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    stopCompositor(compositor);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: show_on_sway DIR PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string directory = argv[1];
    const std::vector<HeadlessOutput> outputs = {{800, 600, 1}, {640, 480, 1}};
    Compositor compositor;
    std::string problem;
    if (!startSway(outputs, "", &compositor, &problem)) return fail(compositor, -1, problem);

    std::vector<std::vector<unsigned char>> backgrounds;
    for (size_t i = 0; i < outputs.size(); ++i) {
        Image empty;
        if (!screenshot(compositor, "HEADLESS-" + std::to_string(i + 1), &empty)) {
            return fail(compositor, -1, "grim cannot take a screenshot");
        }
        backgrounds.emplace_back(empty.at(0, 0), empty.at(0, 0) + 3);
    }

    const pid_t program = startProgram(compositor, argv + 2);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string name = "HEADLESS-" + std::to_string(i + 1);
        const double deadline = secondsNow() + kCoverSeconds;
        Image shot;
        bool covered = false;
        while (!covered && secondsNow() < deadline) {
            int status = 0;
            if (waitpid(program, &status, WNOHANG) == program) {
                return fail(compositor, -1, "the program ended before it covered " + name);
            }
            covered = screenshot(compositor, name, &shot) && shot.width == outputs[i].width &&
                      shot.height == outputs[i].height && coarseColourCount(shot) >= 16 &&
                      shareOfColour(shot, backgrounds[i].data()) < 0.001;
            if (!covered) usleep(100 * 1000);
        }
        if (!covered) return fail(compositor, program, name + " shows no drawn picture");
        const std::string path = directory + "/" + name + ".ppm";
        if (!writePpm(shot, path)) return fail(compositor, program, "cannot write " + path);
        std::printf("%s\n", path.c_str());
    }

    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    stopCompositor(compositor);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) {
        std::fprintf(stderr, "show_on_sway: the program did not die by SIGTERM (status %d)\n",
                     status);
        return 1;
    }
    return 0;
}
