/*
 * Reads the command line in one pass into a private set of options, then checks the combinations
 * that no single argument can decide. Each argument is offered first to the shared parser for
 * frame and picture options, and only what that leaves is matched against the Wayland options
 * here. The caller's options are written at the very end, so help and errors leave them as they
 * were. Names, values and culprits stay pointers into argv or to literals, so argv must outlive
 * them.
 */
#include "host/wayland/options.h"

#include "host/linux/option_text.h"
#include "vorlane_version.h"

namespace {

// Farther than any output is wide: a threshold this large never ends the saver by moving.
constexpr long kLargestThreshold = 1000000;

// An hour: a longer grace is no lock.
constexpr long kLargestGraceSeconds = 3600;

// Keeps both pointers without copying the text, so pass literals or argv strings, never a
// temporary buffer. The message is printed with the culprit first, as in "-grace: needs seconds
// after it".
WaylandOptionsResult bad(const char* problem, const char* culprit) {
    WaylandOptionsResult result;
    result.verdict = WaylandOptionsVerdict::BadOption;
    result.problem = problem;
    result.culprit = culprit;
    return result;
}

}  // namespace

WaylandOptionsResult parseWaylandOptions(int argc, const char* const* argv,
                                         WaylandOptions* options) {
    WaylandOptions parsed;
    bool lock = false;
    const char* lockOnly = nullptr;  // the first option that means something only with --lock
    // The first option that cannot stand beside a lock. Both are only remembered during the pass,
    // since -lock may come before or after them.
    const char* notWithLock = nullptr;
    const char* lockOption = "--lock";  // as the user wrote it
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* problem = "";
        const char* culprit = "";
        // i goes by address so that a shared option can also take the value after it; the loop's
        // own ++i then moves on to the next argument.
        const OptionTaken shared =
            takeSharedOption(argc, argv, &i, &parsed.frame, &parsed.pictures, &problem, &culprit);
        if (shared == OptionTaken::Taken) continue;
        // Here the option was a shared one but was not accepted, and the call has filled in
        // problem and culprit.
        if (shared != OptionTaken::NotOurs) return bad(problem, culprit);
        const bool hasValue = i + 1 < argc;
        if (isOption(argument, "wallpaper")) {
            parsed.mode = WaylandMode::Wallpaper;
            parsed.wallpaperOption = argument;
            // The first such option is kept for the message, while the mode follows the last:
            // -wallpaper -window runs as a window.
            if (notWithLock == nullptr) notWithLock = argument;
        } else if (isOption(argument, "window")) {
            parsed.mode = WaylandMode::Window;
            if (notWithLock == nullptr) notWithLock = argument;
        } else if (isOption(argument, "lock")) {
            lock = true;
            lockOption = argument;
        } else if (isOption(argument, "f") || isOption(argument, "daemonize")) {
            parsed.daemonize = true;
            if (lockOnly == nullptr) lockOnly = argument;
        } else if (isOption(argument, "grace")) {
            if (!hasValue) return bad("needs seconds after it", argument);
            // Notes that the option was given, not its value, so -grace 0 without a lock is
            // refused as well.
            if (lockOnly == nullptr) lockOnly = argument;
            ++i;
            if (!parseBoundedDecimal(argv[i], kLargestGraceSeconds, &parsed.graceSeconds)) {
                // The culprit is the value, not the option: -grace 4000 is reported as "4000". The
                // limit in the text is typed by hand and must change with kLargestGraceSeconds.
                return bad("not a number of seconds up to 3600", argv[i]);
            }
        } else if (isOption(argument, "output")) {
            // hasValue must be tested first: with -output as the last argument, argv[i + 1] is the
            // null that ends argv.
            if (!hasValue || argv[i + 1][0] == '\0') {
                return bad("needs an output name after it", argument);
            }
            parsed.outputOption = argument;
            parsed.outputName = argv[++i];
            if (notWithLock == nullptr) notWithLock = argument;
        } else if (isOption(argument, "threshold")) {
            if (!hasValue) return bad("needs pixels after it", argument);
            ++i;
            if (!parseBoundedDecimal(argv[i], kLargestThreshold, &parsed.thresholdPixels)) {
                return bad("not a number of pixels", argv[i]);
            }
        } else if (isOption(argument, "help")) {
            WaylandOptionsResult help;
            help.verdict = WaylandOptionsVerdict::Help;
            // Ends the pass at once: a bad option before -help is still reported, but later
            // arguments and the combination checks below are not reached, so -lock -window -help
            // shows the help.
            return help;
        } else {
            return bad("unknown option", argument);
        }
    }
    // A lock covers every output and nothing else: a window or a wallpaper would leave the
    // desktop showing, and so would an output left bare.
    // Options are quoted as they were typed, one dash or two.
    const bool lockTwoDashes = lockOption[1] == '-';
    if (lock && notWithLock != nullptr) {
        return bad(lockTwoDashes ? "does not go with --lock" : "does not go with -lock",
                   notWithLock);
    }
    // No lock was typed here, so there is no spelling to quote and the message uses a fixed one.
    if (!lock && lockOnly != nullptr) return bad("goes only with --lock", lockOnly);
    // Set only after the checks: nothing that chooses another mode can have been given with the
    // lock by now.
    if (lock) parsed.mode = WaylandMode::Lock;
    // A wallpaper lies under the windows: a copy of the desktop would hold them, not itself,
    // and then show what the user is looking at beside it all day.
    if (parsed.mode == WaylandMode::Wallpaper && parsed.pictures.desktop) {
        // An option is written with one dash or two: the message quotes the spelling used.
        const bool twoDashes = parsed.wallpaperOption[1] == '-';
        return bad(twoDashes ? "does not go with --wallpaper" : "does not go with -wallpaper",
                   parsed.pictures.desktopOption);
    }
    *options = parsed;
    return WaylandOptionsResult();
}

// The defaults and limits in this text are typed by hand: 50 pixels and 0 seconds repeat the
// initial values in WaylandOptions and must change with them.
const char* waylandUsageText() {
    return "vorlane-wayland " VORLANE_VERSION
           " - an OpenGL kaleidoscope screen saver for Wayland\n"
           "usage: vorlane-wayland [options]\n"
           "  -wallpaper         draw under the windows until stopped (needs the layer shell)\n"
           "  -window            draw in an ordinary window (Escape or q closes it)\n"
           "  -lock              lock the session (ext-session-lock-v1) until the user's\n"
           "                     password is typed\n"
           "  -daemonize         with -lock: return once the session is locked, the lock\n"
           "                     going on in a process of its own\n"
           "  -f                 the same as -daemonize\n"
           "  -grace SECONDS     with -lock: a key or pointer move within SECONDS of the\n"
           "                     lock unlocks without the password (default 0)\n"
           "  -output NAME       cover only the output NAME (as swaymsg -t get_outputs names it)\n"
           "  -threshold PIXELS  end when the pointer moves more than PIXELS from where it\n"
           "                     came in (default 50)\n"
           "  -mirrors           mirror the wedge round the centre (the default)\n"
           "  -no-mirrors        show the single wedge, outlined in red\n"
           "  -fps               show the frame rate and the load\n"
           "  -delay USECS       at least USECS microseconds from one frame to the next\n"
           "                     (default 20000; 0 follows the compositor's frames alone)\n"
           "  -images DIR        show the JPEG, PNG, WebP, HEIC and AVIF pictures in DIR\n"
           "                     on the cards\n"
           "  -desktop           cut the cards from a copy of the outputs (see the manual\n"
           "                     page: it shows what was on the screen)\n"
           "  -no-images         show the carried pictures (the default)\n"
           "  -image-change MINUTES\n"
           "                     choose new pictures every MINUTES minutes (default 10;\n"
           "                     0 keeps the first choice)\n"
           "  -help              show this text\n"
           "Options may also start with two dashes. Without -wallpaper, -window or -lock it\n"
           "covers every output and ends on a key, a button, a scroll, a touch or a pointer\n"
           "move. -lock does not go with -wallpaper, -window or -output.\n";
}
