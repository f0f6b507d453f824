// Shows a Wayland saver on a headless sway of its own and keeps a screenshot of every output:
//   show_on_sway [--outputs WxH[,WxH…]] [--hold PIDFILE] DIR PROGRAM [ARGUMENT…]
// starts sway with the outputs (default 800x600,640x480), runs PROGRAM (a full path) on it until
// each output shows a drawn picture where sway's background showed, writes DIR/HEADLESS-N.ppm,
// stops PROGRAM with SIGTERM and prints the screenshots' paths. With --hold it first writes
// "PROGRAM_PID SWAY_PID" into PIDFILE and keeps both running until it is itself sent SIGTERM
// or SIGINT, for a measurement. Status 0 when every output was covered and the program died by
// SIGTERM; 1 otherwise, with what went wrong. tools/run.sh --wayland, the package test and
// tools/compare-peers.sh use it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/seconds.h"
#include "tests/wayland/compositor.h"
#include "tests/wayland/saver_pictures.h"

extern char** environ;

namespace {

// Generous, for a busy machine; a covered output is seen within a second or two.
constexpr double kCoverSeconds = 60.0;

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
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
}

// "800x600,640x480" as outputs; false when it is not that.
bool parseOutputs(const char* text, std::vector<HeadlessOutput>* outputs) {
    outputs->clear();
    const char* at = text;
    while (*at != '\0') {
        char* end = nullptr;
        HeadlessOutput output;
        output.width = static_cast<int>(std::strtol(at, &end, 10));
        if (end == at || *end != 'x') return false;
        at = end + 1;
        output.height = static_cast<int>(std::strtol(at, &end, 10));
        if (end == at || output.width <= 0 || output.height <= 0) return false;
        outputs->push_back(output);
        at = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return false;
    }
    return !outputs->empty();
}

// Blocks SIGTERM and SIGINT before anything starts, so that a stop asked for at any moment
// waits for sigwait instead of ending this program without its teardown.
sigset_t blockStopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    return stops;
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
    std::vector<HeadlessOutput> outputs = {{800, 600, 1}, {640, 480, 1}};
    const char* pidFile = nullptr;
    int first = 1;
    while (first + 1 < argc && argv[first][0] == '-') {
        if (std::strcmp(argv[first], "--outputs") == 0 && parseOutputs(argv[first + 1], &outputs)) {
            first += 2;
        } else if (std::strcmp(argv[first], "--hold") == 0) {
            pidFile = argv[first + 1];
            first += 2;
        } else {
            break;
        }
    }
    if (argc - first < 2) {
        std::fprintf(stderr,
                     "usage: show_on_sway [--outputs WxH[,WxH...]] [--hold PIDFILE] DIR "
                     "PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const sigset_t stops = blockStopSignals();
    const std::string directory = argv[first];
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

    const pid_t program = startProgram(compositor, argv + first + 1);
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

    if (pidFile != nullptr) {
        std::ofstream(pidFile) << program << " " << compositor.pid << "\n";
        int stop = 0;
        sigwait(&stops, &stop);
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
