/*
 * Turns the command line and the XSCREENSAVER_WINDOW value into a SaverOptions, or into a verdict
 * that says why it cannot. Each argument is offered first to the shared option parser and then to
 * the options that choose a window. The environment is looked at after the last argument, because
 * a window id given on the command line outranks it. The caller's options are written only when
 * the verdict is Run.
 */
#include "host/x11/options.h"

#include "host/linux/option_text.h"
#include "vorlane_version.h"

namespace {

// X resource ids fit in 29 bits; anything wider names no window.
constexpr unsigned long kLargestWindowId = 0x1fffffffUL;

// Gives -1 for a character that is no digit in the base; letters count only in base 16.
int digitValue(char c, unsigned long base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value;
}

// Keeps the pointers without copying the text, so a culprit taken from argv or the environment
// must outlive the result.
OptionsResult bad(OptionsVerdict verdict, const char* problem, const char* culprit) {
    OptionsResult result;
    result.verdict = verdict;
    result.problem = problem;
    result.culprit = culprit;
    return result;
}

}  // namespace

// Leaves id untouched on failure. A leading zero without an x stays decimal: "010" is 10, "0x10"
// is 16.
bool parseWindowId(const char* text, unsigned long* id) {
    unsigned long base = 10;
    const char* digits = text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text + 2;
    }
    // Refuses an empty text, and also "0x" with nothing after it.
    if (*digits == '\0') return false;
    unsigned long value = 0;
    for (const char* c = digits; *c != '\0'; ++c) {
        const int digit = digitValue(*c, base);
        if (digit < 0) return false;
        value = value * base + static_cast<unsigned long>(digit);
        // Checked after each digit, so a long number is refused as soon as it passes the limit:
        // 536870911 is accepted, 536870912 is not.
        if (value > kLargestWindowId) return false;
    }
    if (value == 0) return false;
    *id = value;
    return true;
}

OptionsResult parseOptions(int argc, const char* const* argv, const char* windowVariable,
                           SaverOptions* options) {
    // Filled in place of the caller's options, so a failure halfway leaves those as they were.
    SaverOptions parsed;
    bool windowIdGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* problem = "";
        const char* culprit = "";
        // i goes by address so that a shared option with a value can move the loop past it.
        const OptionTaken shared =
            takeSharedOption(argc, argv, &i, &parsed.frame, &parsed.pictures, &problem, &culprit);
        if (shared == OptionTaken::Taken) continue;
        // Here the option was a shared one but could not be used, and the helper's own problem and
        // culprit are passed on.
        if (shared != OptionTaken::NotOurs) return bad(OptionsVerdict::BadOption, problem, culprit);
        if (isOption(argument, "window")) {
            // The last of -window, -fullscreen and -root wins, as each overwrites the target.
            parsed.target = DrawTarget::OwnWindow;
        } else if (isOption(argument, "fullscreen")) {
            parsed.target = DrawTarget::Fullscreen;
        } else if (isOption(argument, "root")) {
            parsed.target = DrawTarget::RootWindow;
        } else if (isOption(argument, "window-id")) {
            // Tested before i moves on, so argv is not read past its last argument.
            if (i + 1 >= argc) {
                return bad(OptionsVerdict::BadOption, "needs a window id after it", argument);
            }
            ++i;
            if (!parseWindowId(argv[i], &parsed.windowId)) {
                return bad(OptionsVerdict::BadOption, "not a window id", argv[i]);
            }
            // A flag, not the target itself, so that a -root later on the line cannot undo the
            // given id.
            windowIdGiven = true;
        } else if (isOption(argument, "help")) {
            OptionsResult help;
            // Help ends the parse at once: later arguments and the environment go unchecked, but a
            // bad option before it has already been reported.
            help.verdict = OptionsVerdict::Help;
            return help;
        } else {
            return bad(OptionsVerdict::BadOption, "unknown option", argument);
        }
    }

    // xscreensaver names the window it made in the environment and passes -root as well, so
    // the variable wins over -root and -window; only an explicit -window-id wins over it.
    if (windowIdGiven) {
        // The variable is not parsed in this case, so a malformed one does no harm beside an
        // explicit id.
        parsed.target = DrawTarget::GivenWindow;
    } else if (windowVariable != nullptr && windowVariable[0] != '\0') {
        // An empty variable counts as unset, but any other text must be a valid id; it does not
        // fall back to the target from the command line.
        if (!parseWindowId(windowVariable, &parsed.windowId)) {
            return bad(OptionsVerdict::BadEnvironment, "XSCREENSAVER_WINDOW is not a window id",
                       windowVariable);
        }
        parsed.target = DrawTarget::GivenWindow;
    }
    *options = parsed;
    return OptionsResult();
}

const char* usageText() {
    // The version is joined in by literal concatenation, so VORLANE_VERSION must be a string
    // literal.
    return "vorlane " VORLANE_VERSION
           " - an OpenGL kaleidoscope screen saver\n"
           "usage: vorlane [options]\n"
           "  -window          draw in a window of its own (the default)\n"
           "  -fullscreen      draw in a borderless window over the primary monitor\n"
           "  -root            draw on the root window\n"
           "  -window-id ID    draw in the window ID (decimal, or hexadecimal after 0x)\n"
           "  -mirrors         mirror the wedge round the centre (the default)\n"
           "  -no-mirrors      show the single wedge, outlined in red\n"
           "  -fps             show the frame rate and the load\n"
           "  -delay USECS     start a frame every USECS microseconds (default 20000;\n"
           "                   0 does not wait between frames)\n"
           "  -images DIR      show the JPEG, PNG, WebP, HEIC and AVIF pictures in DIR\n"
           "                   on the cards\n"
           "  -desktop         cut the cards from a picture of the desktop (see the manual\n"
           "                   page: it shows what was on the screen)\n"
           "  -no-images       show the carried pictures, whatever ~/.xscreensaver says\n"
           "  -image-change MINUTES\n"
           "                   choose new pictures every MINUTES minutes (default 10;\n"
           "                   0 keeps the first choice)\n"
           "  -help            show this text\n"
           "Options may also start with two dashes. When XSCREENSAVER_WINDOW holds a window\n"
           "id, the saver draws in that window unless -window-id names another. Without\n"
           "-images or -no-images, the pictures come from the imageDirectory that\n"
           "~/.xscreensaver names when it sets chooseRandomImages.\n";
}
