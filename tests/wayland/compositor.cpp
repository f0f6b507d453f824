/*
 * Starts real Wayland compositors for tests, waits until they answer, runs tools against them and
 * takes them down again. A start makes a private directory under /tmp, launches the program with
 * an environment built from scratch and its output in a log there, then polls until a socket and,
 * on sway, cage and labwc, an output can be used. The Compositor struct carries all that later
 * steps need: the pid, the directory and the socket paths, from which the tools' environment is
 * built. A start that fails may leave its directory, and on a timeout its process, in that struct,
 * so stopCompositor belongs after a failure as well as after a success.
 */
#include "tests/wayland/compositor.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/seconds.h"
#include "tests/support/tested_desktops.h"

// POSIX has the program declare this itself; the tools' environments are copied from it, while the
// compositors' are not.
extern char** environ;

namespace {

// Generous, for a machine busy with other builds: a compositor is up in well under a second.
constexpr double kStartSeconds = 30.0;

// The wait between two looks in the polling loops: at 20 ms, a 30 second deadline allows at most
// about 1500 rounds, fewer when a round runs a tool.
void nap() {
    pause(0.02);
}

// A file that cannot be opened reads as an empty string, so a message that quotes a log is still
// made when there is no log.
std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Builds the null-terminated array that posix_spawn takes. The pointers lead into the strings
// themselves, so the vector must outlive the result and must not be changed while it is in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(&s[0]);
    result.push_back(nullptr);
    return result;
}

// The names are compared with their equals sign and from the start of the entry, so DISPLAY=
// matches neither WAYLAND_DISPLAY=wayland-1 nor a longer name such as DISPLAYS=1.
bool isConnectionVariable(const char* entry) {
    for (const char* name : {"WAYLAND_DISPLAY=", "SWAYSOCK=", "XDG_RUNTIME_DIR=", "DISPLAY="}) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    }
    return false;
}

// Starts argv with the environment given, standard input from /dev/null and the rest into
// logPath, in directory when not empty; the child's pid, or -1.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment,
            const std::string& logPath, const std::string& directory = "") {
    // The actions run in the child in the order they are added here. The log is opened before the
    // change of directory, so a relative logPath counts from the caller's directory, not from the
    // child's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Standard error shares the open log of standard output, so both write at one file position
    // and neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // argv and environment are taken by value because these pointers need strings that can be
    // written to and that live until the spawn returns.
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> environmentPointers = pointers(environment);
    pid_t pid = -1;
    // posix_spawnp returns an error number rather than setting errno. The program is looked up in
    // the caller's PATH, not in the PATH of the environment handed to the child.
    const int failed = posix_spawnp(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(),
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// The first entry of directory whose name starts with prefix and ends with suffix.
std::string findEntry(const std::string& directory, const char* prefix, const char* suffix) {
    // Stays empty when the directory cannot be read or nothing matches, which the polling loops
    // take as "not there yet". With several matches the result depends on the order of readdir,
    // which is not sorted.
    std::string found;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return found;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const size_t p = std::strlen(prefix);
        const size_t s = std::strlen(suffix);
        // The length check comes first: it keeps name.size() - s below from wrapping around, and
        // keeps prefix and suffix from sharing characters. With "sway-ipc." and ".sock" a name
        // needs at least 14 characters.
        if (name.size() < p + s || name.compare(0, p, prefix) != 0) continue;
        if (name.compare(name.size() - s, s, suffix) != 0) continue;
        // The lock file beside the socket is no socket.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0) continue;
        found = directory + "/" + name;
        break;
    }
    closedir(listing);
    return found;
}

// Fills in directory as soon as it exists, so that stopCompositor can remove it even when the
// runtime directory inside could not be made.
bool makeTestDirectory(Compositor* out, std::string* problem) {
    char directory[] = "/tmp/vorlane-wayland-XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        *problem = "cannot make a directory in /tmp";
        return false;
    }
    // mkdtemp makes the directory with mode 0700. When the test runs as root the compositor is
    // another user, who must be able to pass through here to reach its configuration and runtime
    // directory.
    chmod(directory, 0755);
    out->directory = directory;
    out->runtimeDir = out->directory + "/run";
    if (mkdir(out->runtimeDir.c_str(), 0700) != 0) {
        *problem = "cannot make the runtime directory";
        return false;
    }
    return true;
}

// Looks without waiting: waitpid gives 0 while the child runs and its pid once it has ended. That
// second answer also reaps the child, after which the system may give the number to another
// process, so pid goes back to -1 and stopCompositor sends no signal to it.
bool compositorAlive(Compositor& compositor, std::string* problem) {
    int status = 0;
    if (waitpid(compositor.pid, &status, WNOHANG) != compositor.pid) return true;
    compositor.pid = -1;
    *problem = "the compositor ended at start:\n" + readWhole(compositor.directory + "/log");
    return false;
}

// Called by nftw for each entry of a test's directory; a result other than 0 would end the walk
// there.
int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return remove(path);
}

// A static inside a function, handed out by reference: runCompositorsAs writes through it and
// unprivileged reads it at each start.
std::string& compositorUser() {
    static std::string user = "nobody";
    return user;
}

// As root, the words that start a compositor as the unprivileged user (sway will not run as
// root), with the runtime directory made that user's; as anyone else, none.
bool unprivileged(const Compositor& compositor, std::vector<std::string>* argv,
                  std::string* problem) {
    // Without root there is no user to change to: argv stays as it was and the compositor runs as
    // the test's own user, who already owns the runtime directory.
    if (geteuid() != 0) return true;
    const passwd* user = getpwnam(compositorUser().c_str());
    // The directory is handed over before the launch, because its mode 0700 shuts out every
    // ordinary user but the owner. The assignment below replaces argv, so callers add the
    // compositor's own words afterwards.
    if (user == nullptr || chown(compositor.runtimeDir.c_str(), user->pw_uid, user->pw_gid) != 0) {
        *problem = "cannot hand the runtime directory to " + compositorUser();
        return false;
    }
    *argv = {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
             "--regid=" + std::to_string(user->pw_gid), "--clear-groups"};
    // setpriv replaces itself with the program it runs, so the pid that spawn returns becomes the
    // compositor's own and signals reach it directly. A compositor that is not installed then
    // shows up as a child that ended at start, not as a failed spawn.
    return true;
}

// Starts sway as an unprivileged user with the configuration given, in the directory made for
// it, and waits until it answers on both sockets and lists the output named ready.
bool launchSway(const std::string& configText, const std::vector<std::string>& backendVariables,
                const std::string& ready, Compositor* out, std::string* problem) {
    out->kind = CompositorKind::Sway;
    if (!makeTestDirectory(out, problem)) return false;
    const std::string configPath = out->directory + "/config";
    std::ofstream(configPath) << configText;
    // The compositor's user must be able to read the file whatever the umask of the test is.
    chmod(configPath.c_str(), 0644);

    std::vector<std::string> argv;
    if (!unprivileged(*out, &argv, problem)) return false;
    for (const char* word : {"sway", "-c"}) argv.push_back(word);
    argv.push_back(configPath);
    // A full list rather than an addition to the test's environment, so a desktop session around
    // the test cannot draw sway to its own display. The pixman renderer needs no GPU, and the last
    // variable lets wlroots start without input devices.
    std::vector<std::string> environment = {
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "XDG_RUNTIME_DIR=" + out->runtimeDir,
        "HOME=" + out->runtimeDir, "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    environment.insert(environment.end(), backendVariables.begin(), backendVariables.end());
    out->pid = spawn(argv, environment, out->directory + "/log");
    if (out->pid < 0) {
        *problem = "cannot start sway";
        return false;
    }
    // Each round first checks that the process still runs, so a compositor that ends at once is
    // reported with its log straight away and not after 30 seconds.
    const double deadline = secondsNow() + kStartSeconds;
    while (secondsNow() < deadline) {
        if (!compositorAlive(*out, problem)) return false;
        out->socketPath = findEntry(out->runtimeDir, "wayland-", "");
        out->ipcSocketPath = findEntry(out->runtimeDir, "sway-ipc.", ".sock");
        // The order matters: swaymsg can only ask once the IPC socket has been found, and a socket
        // file alone does not show that the outputs exist yet.
        if (!out->socketPath.empty() && !out->ipcSocketPath.empty() && swayHasOutput(*out, ready)) {
            // Noted after sway has answered, so a start that failed does not enter the table of
            // tested desktops.
            noteTestedDesktop("sway", "sway --version");
            return true;
        }
        nap();
    }
    *problem = "sway did not answer in time:\n" + readWhole(out->directory + "/log");
    return false;
}

}  // namespace

// Applies to compositors started from now on; those already running keep their user.
void runCompositorsAs(const std::string& user) {
    compositorUser() = user;
}

// Searches swaymsg's raw JSON as text. The closing quote is part of the search, so HEADLESS-1 is
// not found in HEADLESS-10. False also when swaymsg itself fails, so false alone does not prove
// that the output is gone.
bool swayHasOutput(const Compositor& compositor, const std::string& outputName) {
    std::string listed;
    return runTool(compositor, {"swaymsg", "-r", "-t", "get_outputs"}, &listed) == 0 &&
           listed.find("\"name\": \"" + outputName + "\"") != std::string::npos;
}

bool startSway(const std::vector<HeadlessOutput>& outputs, const std::string& extraConfig,
               Compositor* out, std::string* problem, int created) {
    // All outputs are configured below, but only this many exist at the start. With two outputs
    // and created = 1, sway starts with HEADLESS-1 and is waited for by that name, while the lines
    // for HEADLESS-2 are there for when it is created.
    const size_t present = created < 0 ? outputs.size() : static_cast<size_t>(created);
    std::ostringstream config;
    config << "xwayland disable\ndefault_border none\nfocus_follows_mouse no\n";
    int x = 0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        config << "output HEADLESS-" << i + 1 << " mode " << outputs[i].width << "x"
               << outputs[i].height << " position " << x << " 0 scale " << outputs[i].scale << "\n";
        // Positions are in logical pixels, after scaling: an output 1920 wide at scale 2 takes up
        // 960, so the next one starts at x = 960.
        x += outputs[i].width / outputs[i].scale;
    }
    config << extraConfig;
    // Waits for the output with the highest number among those present at the start.
    return launchSway(config.str(),
                      {"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=" + std::to_string(present)},
                      "HEADLESS-" + std::to_string(present), out, problem);
}

bool startNestedSway(int outputs, int width, int height, NestedSway* out, std::string* problem) {
    // Room for the floating windows side by side; wlroots names its windows "wlroots - WL-n".
    std::ostringstream host;
    // For outputs of 640 x 480 the host is 2560 x 580, four windows wide and 100 pixels taller
    // than one.
    host << "xwayland disable\ndefault_border none\ndefault_floating_border none\n"
         << "output HEADLESS-1 mode " << 4 * width << "x" << height + 100 << "\n"
         << "for_window [app_id=\"wlroots\"] floating enable, resize set " << width << " px "
         << height << " px\n";
    // The host has to be up first, since the guest needs its socket path. When the guest then
    // fails, the host is still running in out->host, and stopNestedSway ends both.
    if (!launchSway(host.str(), {"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=1"}, "HEADLESS-1",
                    &out->host, problem)) {
        return false;
    }
    const std::string guestConfig =
        "xwayland disable\ndefault_border none\nfocus_follows_mouse no\n";
    // The guest has a runtime directory of its own and finds the host by the full path of its
    // socket. That socket lies in a directory of mode 0700, which the guest can enter because both
    // run as the same user.
    if (!launchSway(guestConfig,
                    {"WLR_BACKENDS=wayland", "WAYLAND_DISPLAY=" + out->host.socketPath,
                     "WLR_WL_OUTPUTS=" + std::to_string(outputs)},
                    "WL-" + std::to_string(outputs), &out->guest, problem)) {
        return false;
    }
    return true;
}

bool removeNestedOutput(const NestedSway& sway, const std::string& outputName,
                        std::string* problem) {
    // The command goes to the host, to which the guest's output is an ordinary window; the loop
    // below then asks the guest, which drops the output some time after the window closes.
    if (!swayCommand(sway.host, "[title=\"wlroots - " + outputName + "\"] kill")) {
        *problem = "the host sway found no window of " + outputName;
        return false;
    }
    const double deadline = secondsNow() + kStartSeconds;
    while (secondsNow() < deadline) {
        // Gone from a list that the guest, still there, gave.
        std::string listed;
        if (runTool(sway.guest, {"swaymsg", "-r", "-t", "get_outputs"}, &listed) == 0 &&
            listed.find("\"name\": \"" + outputName + "\"") == std::string::npos) {
            return true;
        }
        nap();
    }
    *problem = "the nested sway still lists " + outputName + " after its window was closed";
    return false;
}

void stopNestedSway(NestedSway& sway, bool sigkillGuest) {
    // The guest goes first, as it is a client of the host and would lose its display if the host
    // ended before it. sigkillGuest does not apply to the host.
    stopCompositor(sway.guest, sigkillGuest);
    stopCompositor(sway.host);
}

bool startCage(Compositor* out, std::string* problem) {
    out->kind = CompositorKind::Cage;
    if (!makeTestDirectory(out, problem)) return false;
    // As root the finished line reads: unshare --net setpriv … cage -- sleep infinity. unshare has
    // to stand in front, while the process is still root and may make a namespace. It and setpriv
    // both replace themselves with the next program, so the pid ends up as cage's.
    std::vector<std::string> argv;
    if (!unprivileged(*out, &argv, problem)) return false;
    // cage binds an X display's abstract socket at start, for the Xwayland it would start on
    // demand, and gives up when the first 33 are taken, as they may be on a machine busy with
    // other X servers. In a network namespace of its own every abstract name is free; the
    // Wayland socket, a path in the runtime directory, is reached from any namespace.
    if (geteuid() == 0) argv.insert(argv.begin(), {"unshare", "--net"});
    // A program that never connects: cage runs as long as it does.
    for (const char* word : {"cage", "--", "sleep", "infinity"}) argv.push_back(word);
    const std::vector<std::string> environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                                  "XDG_RUNTIME_DIR=" + out->runtimeDir,
                                                  "HOME=" + out->runtimeDir,
                                                  "WLR_BACKENDS=headless",
                                                  "WLR_RENDERER=pixman",
                                                  "WLR_LIBINPUT_NO_DEVICES=1"};
    out->pid = spawn(argv, environment, out->directory + "/log");
    if (out->pid < 0) {
        *problem = "cannot start cage";
        return false;
    }
    // cage has no IPC socket to ask, so a picture that grim can take of HEADLESS-1 is the sign
    // that it is ready.
    const double deadline = secondsNow() + kStartSeconds;
    while (secondsNow() < deadline) {
        if (!compositorAlive(*out, problem)) return false;
        out->socketPath = findEntry(out->runtimeDir, "wayland-", "");
        Image shot;
        if (!out->socketPath.empty() && screenshot(*out, "HEADLESS-1", &shot)) {
            noteTestedDesktop("cage", "cage -v");
            return true;
        }
        nap();
    }
    *problem = "cage did not answer in time:\n" + readWhole(out->directory + "/log");
    return false;
}

// Unset, empty or any other value, "Labwc" included, means no: the comparison is exact.
bool labwcChosen() {
    const char* chosen = std::getenv("VORLANE_TEST_COMPOSITOR");
    return chosen != nullptr && std::strcmp(chosen, "labwc") == 0;
}

bool startLabwc(const std::vector<HeadlessOutput>& outputs, Compositor* out, std::string* problem) {
    out->kind = CompositorKind::Labwc;
    if (!makeTestDirectory(out, problem)) return false;
    // Its configuration folder: an rc.xml of defaults, and no autostart or menu of the user's.
    const std::string config = out->directory + "/labwc";
    mkdir(config.c_str(), 0755);
    std::ofstream(config + "/rc.xml") << "<?xml version=\"1.0\"?>\n<labwc_config>\n"
                                      << "<core><decoration>client</decoration></core>\n"
                                      // The test's window at the top left, as on sway.
                                      << "<windowRules><windowRule identifier=\"vorlane-test-"
                                      << "window\" serverDecoration=\"no\"><action name=\"MoveTo\" "
                                      << "x=\"0\" y=\"0\"/></windowRule></windowRules>\n"
                                      << "</labwc_config>\n";
    chmod((config + "/rc.xml").c_str(), 0644);
    std::vector<std::string> argv;
    if (!unprivileged(*out, &argv, problem)) return false;
    for (const char* word : {"labwc", "-C"}) argv.push_back(word);
    argv.push_back(config);
    // An empty list still asks for one output. The wlr-randr loop further down then has nothing to
    // do, and the output keeps the size the backend gave it.
    const std::vector<std::string> environment = {
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
        "XDG_RUNTIME_DIR=" + out->runtimeDir,
        "HOME=" + out->runtimeDir,
        "WLR_BACKENDS=headless",
        "WLR_HEADLESS_OUTPUTS=" + std::to_string(std::max<size_t>(outputs.size(), 1)),
        "WLR_RENDERER=pixman",
        "WLR_LIBINPUT_NO_DEVICES=1"};
    out->pid = spawn(argv, environment, out->directory + "/log");
    if (out->pid < 0) {
        *problem = "cannot start labwc";
        return false;
    }
    // As with cage, readiness is judged by a picture, here of the output with the highest number.
    const double deadline = secondsNow() + kStartSeconds;
    while (secondsNow() < deadline) {
        if (!compositorAlive(*out, problem)) return false;
        out->socketPath = findEntry(out->runtimeDir, "wayland-", "");
        Image shot;
        if (!out->socketPath.empty() &&
            screenshot(*out, "HEADLESS-" + std::to_string(std::max<size_t>(outputs.size(), 1)),
                       &shot)) {
            break;
        }
        nap();
    }
    if (out->socketPath.empty()) {
        *problem = "labwc did not answer in time:\n" + readWhole(out->directory + "/log");
        return false;
    }
    // labwc has no outputs in its configuration: wlr-randr gives them their modes and places
    // them side by side, as sway's configuration does.
    int x = 0;
    // Outputs are set one after the other from the left, with x in logical pixels: 1280 x 720 at
    // scale 2 followed by another output gives "0,0" and then "640,0".
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string name = "HEADLESS-" + std::to_string(i + 1);
        std::string said;
        if (runTool(
                *out,
                {"wlr-randr", "--output", name, "--custom-mode",
                 std::to_string(outputs[i].width) + "x" + std::to_string(outputs[i].height),
                 "--scale", std::to_string(outputs[i].scale), "--pos", std::to_string(x) + ",0"},
                &said) != 0) {
            *problem = "wlr-randr could not set " + name + ": " + said;
            return false;
        }
        x += outputs[i].width / outputs[i].scale;
    }
    noteTestedDesktop("labwc", "labwc --version");
    return true;
}

bool startLabwc(Compositor* out, std::string* problem) {
    return startLabwc({}, out, problem);
}

bool startWeston(int width, int height, Compositor* out, std::string* problem) {
    out->kind = CompositorKind::Weston;
    if (!makeTestDirectory(out, problem)) return false;
    // Unlike the others, weston is started as the test's own user, so neither a change of user nor
    // a chown comes into it.
    const std::vector<std::string> argv = {"weston", "--backend=headless-backend.so",
                                           "--use-pixman", "--width=" + std::to_string(width),
                                           "--height=" + std::to_string(height),
                                           "--socket=wayland-test", "--idle-time=0", "--no-config",
                                           // Its screenshooter works only with --debug.
                                           "--debug"};
    const std::vector<std::string> environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                                  "XDG_RUNTIME_DIR=" + out->runtimeDir,
                                                  "HOME=" + out->runtimeDir};
    out->pid = spawn(argv, environment, out->directory + "/log");
    if (out->pid < 0) {
        *problem = "cannot start weston";
        return false;
    }
    // The name is fixed by --socket above, so there is nothing to search for; being a socket, and
    // not just an existing path, is what counts as ready.
    const std::string socket = out->runtimeDir + "/wayland-test";
    const double deadline = secondsNow() + kStartSeconds;
    while (secondsNow() < deadline) {
        if (!compositorAlive(*out, problem)) return false;
        struct stat status;
        if (stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            out->socketPath = socket;
            noteTestedDesktop("weston", "weston --version");
            return true;
        }
        nap();
    }
    *problem = "weston did not answer in time:\n" + readWhole(out->directory + "/log");
    return false;
}

// May be called after a failed start or a second time: pid and directory are reset as they are
// dealt with, and a part that is already reset is skipped.
void stopCompositor(Compositor& compositor, bool sigkill) {
    if (compositor.pid > 0) {
        // The check for a pid above 0 matters here: kill with -1, the value of a compositor that
        // is not running, would signal every process the test may signal.
        kill(compositor.pid, sigkill ? SIGKILL : SIGTERM);
        const double deadline = secondsNow() + 10.0;
        int status = 0;
        // Polled and not simply waited for, so that a compositor that ignores SIGTERM holds up the
        // test for about 10 seconds at most before SIGKILL ends it. Either way the child is
        // reaped.
        while (waitpid(compositor.pid, &status, WNOHANG) != compositor.pid) {
            if (secondsNow() > deadline) {
                kill(compositor.pid, SIGKILL);
                waitpid(compositor.pid, &status, 0);
                break;
            }
            nap();
        }
        compositor.pid = -1;
    }
    if (!compositor.directory.empty()) {
        // FTW_DEPTH visits the contents before their directory, since remove fails on a directory
        // that is not empty. FTW_PHYS does not follow symbolic links, so nothing outside the tree
        // is reached through one. 16 is the limit on directories held open at once.
        nftw(compositor.directory.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        compositor.directory.clear();
    }
}

std::vector<std::pair<std::string, std::string>> compositorVariables(const Compositor& compositor) {
    std::vector<std::pair<std::string, std::string>> variables = {
        {"XDG_RUNTIME_DIR", compositor.runtimeDir}, {"WAYLAND_DISPLAY", compositor.socketPath}};
    // The path is filled in by launchSway alone, so for labwc, cage and weston SWAYSOCK is left
    // out rather than set to an empty string.
    if (!compositor.ipcSocketPath.empty()) {
        variables.emplace_back("SWAYSOCK", compositor.ipcSocketPath);
    }
    return variables;
}

int runTool(const Compositor& compositor, const std::vector<std::string>& argv,
            std::string* output) {
    // The test's environment without its own connection variables. They are dropped before the
    // compositor's are added, because with two entries of one name a program would usually see the
    // first, the one of the session around the test.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!isConnectionVariable(*entry)) environment.push_back(*entry);
    }
    for (const auto& variable : compositorVariables(compositor)) {
        environment.push_back(variable.first + "=" + variable.second);
    }
    // The output goes to a file and not through a pipe, so a tool that prints a lot cannot block
    // on a full pipe while this waits for it to end. mkstemp is used for the unique name; spawn
    // opens the file again.
    char logPath[] = "/tmp/vorlane-wayland-tool-XXXXXX";
    const int log = mkstemp(logPath);
    if (log < 0) return -1;
    close(log);
    const pid_t pid = spawn(argv, environment, logPath, compositor.directory);
    int status = 0;
    if (pid > 0) {
        // A signal to the test can interrupt the wait; without the retry, status would still be 0
        // and read as a success.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (output != nullptr) *output = readWhole(logPath);
    unlink(logPath);
    // WEXITSTATUS means something only after a normal exit. A tool ended by a signal gives -1, as
    // does one that could not be started.
    if (pid <= 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

pid_t startTool(const Compositor& compositor, const std::vector<std::string>& argv,
                const std::string& logPath) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!isConnectionVariable(*entry)) environment.push_back(*entry);
    }
    for (const auto& variable : compositorVariables(compositor)) {
        environment.push_back(variable.first + "=" + variable.second);
    }
    // Returns at once. The pid is the caller's to end and to wait for: stopCompositor knows
    // nothing of it.
    return spawn(argv, environment, logPath, compositor.directory);
}

bool swayCommand(const Compositor& compositor, const std::string& command) {
    std::string answer;
    // Judged by the exit status of swaymsg; its answer is caught and dropped. The command is a
    // single argument and no shell sees it, so quotes and brackets reach sway as written.
    return runTool(compositor, {"swaymsg", command}, &answer) == 0;
}

bool parsePpm(const std::string& data, Image* out) {
    std::istringstream stream(data);
    std::string magic;
    int width = 0;
    int height = 0;
    int largest = 0;
    stream >> magic >> width >> height >> largest;
    // out is written to after all checks have passed, so a picture that is refused leaves the
    // caller's image as it was.
    if (magic != "P6" || width <= 0 || height <= 0 || largest != 255) return false;
    stream.get();  // the one blank after the header
    // "P6\n2 1\n255\n" is a header of 11 bytes, so start is 11; 2 x 1 pixels take 6 more, and data
    // needs at least 17 bytes. Whatever follows those is ignored.
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    const size_t start = static_cast<size_t>(stream.tellg());
    if (data.size() < start + size) return false;
    out->width = width;
    out->height = height;
    out->rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                    data.begin() + static_cast<std::ptrdiff_t>(start + size));
    return true;
}

bool screenshot(const Compositor& compositor, const std::string& outputName, Image* out) {
    std::string data;
    if (compositor.kind != CompositorKind::Weston) {
        // grim writes its own messages to the same log: a picture starts with its magic.
        if (runTool(compositor, {"grim", "-t", "ppm", "-o", outputName, "-"}, &data) != 0) {
            return false;
        }
        return parsePpm(data, out);
    }
    // weston's screenshooter writes a PNG into its working directory, named by the time.
    const std::string shot = compositor.directory + "/shot.ppm";
    std::string ignored;
    // Relies on runTool starting its tools in the compositor's directory, which is where the
    // picture is then looked for. outputName plays no part on weston.
    if (runTool(compositor, {"weston-screenshooter"}, &ignored) != 0) return false;
    const std::string png = findEntry(compositor.directory, "wayland-screenshot-", ".png");
    if (png.empty()) return false;
    const bool converted = runTool(compositor, {"convert", png, "ppm:" + shot}, &ignored) == 0;
    // Removed whether or not the conversion worked: an old picture left here could be the one
    // findEntry returns for the next screenshot.
    unlink(png.c_str());
    if (!converted) return false;
    const bool parsed = parsePpm(readWhole(shot), out);
    unlink(shot.c_str());
    return parsed;
}
