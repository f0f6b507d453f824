#include "host/wayland/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts a program name in front, as in main's argv, but no null pointer follows the last argument,
// so the parser has to stop by the count. The vector is gone after the return; pointers kept in
// options or in the result stay valid because the tests pass string literals.
WaylandOptionsResult parse(std::vector<const char*> arguments, WaylandOptions* options) {
    arguments.insert(arguments.begin(), "vorlane-wayland");
    return parseWaylandOptions(static_cast<int>(arguments.size()), arguments.data(), options);
}

TEST(WaylandOptions, ReadEachOptionWithOneDashOrTwo) {
    struct Case {
        std::vector<const char*> arguments;
        WaylandMode mode;
        const char* output;
        long threshold;
        bool mirrors;
        bool fps;
        // The largest row, 3600000000, is past the 2147483647 that a 32-bit int can hold.
        long delay;
    };
    // Where options contradict each other the last one wins: -mirrors after --no-mirrors leaves
    // mirrors on, and -window before -wallpaper gives the wallpaper. The rows with 0, 1000000 and
    // 3600000000 are the limits still accepted.
    const Case cases[] = {
        {{}, WaylandMode::Saver, nullptr, 50, true, false, 20000},
        {{"-wallpaper"}, WaylandMode::Wallpaper, nullptr, 50, true, false, 20000},
        {{"--wallpaper", "--output", "HDMI-A-1"},
         WaylandMode::Wallpaper,
         "HDMI-A-1",
         50,
         true,
         false,
         20000},
        {{"--window", "-no-mirrors"}, WaylandMode::Window, nullptr, 50, false, false, 20000},
        {{"--no-mirrors", "-mirrors"}, WaylandMode::Saver, nullptr, 50, true, false, 20000},
        {{"-threshold", "0", "--fps"}, WaylandMode::Saver, nullptr, 0, true, true, 20000},
        {{"--threshold", "1000000"}, WaylandMode::Saver, nullptr, 1000000, true, false, 20000},
        {{"--delay", "0"}, WaylandMode::Saver, nullptr, 50, true, false, 0},
        {{"-delay", "3600000000", "-window", "-wallpaper"},
         WaylandMode::Wallpaper,
         nullptr,
         50,
         true,
         false,
         3600000000L},
    };
    for (const Case& c : cases) {
        const std::string trace = c.arguments.empty() ? "(none)" : c.arguments.front();
        SCOPED_TRACE(trace);
        WaylandOptions options;
        // No row expects -7, so even a line without options must write its default of 50.
        options.thresholdPixels = -7;
        ASSERT_EQ(parse(c.arguments, &options).verdict, WaylandOptionsVerdict::Run);
        EXPECT_EQ(options.mode, c.mode);
        // Compares only whether there is a name, as EXPECT_STREQ below needs both pointers set to
        // be of use.
        EXPECT_EQ(options.outputName == nullptr, c.output == nullptr);
        if (c.output != nullptr && options.outputName != nullptr) {
            EXPECT_STREQ(options.outputName, c.output);
        }
        EXPECT_EQ(options.thresholdPixels, c.threshold);
        EXPECT_EQ(options.frame.useMirrors, c.mirrors);
        EXPECT_EQ(options.frame.showFps, c.fps);
        EXPECT_EQ(options.frame.delayMicroseconds, c.delay);
    }
}

TEST(WaylandOptions, ReadThePictureOptionsAmongTheOthers) {
    struct Case {
        std::vector<const char*> arguments;
        const char* folder;
        bool carriedOnly;
        long changeMinutes;
        bool mirrors;
    };
    // -images and -no-images undo each other, the last one winning: -no-images followed by -images
    // b gives folder b and carriedOnly false. In the last row -wallpaper stands where a value is
    // due and is taken as the folder, though it looks like an option.
    const Case cases[] = {
        {{}, "", false, 10, true},
        {{"-images", "/srv/photos"}, "/srv/photos", false, 10, true},
        {{"--images", "photos", "--no-mirrors"}, "photos", false, 10, false},
        {{"-no-images"}, "", true, 10, true},
        {{"--images", "a", "-no-images"}, "", true, 10, true},
        {{"-no-images", "-images", "b"}, "b", false, 10, true},
        {{"-image-change", "0", "-no-mirrors"}, "", false, 0, false},
        {{"--image-change", "10080", "--images", "-wallpaper"}, "-wallpaper", false, 10080, true},
    };
    for (const Case& c : cases) {
        const std::string trace = c.arguments.empty() ? "(none)" : c.arguments.back();
        SCOPED_TRACE(trace);
        WaylandOptions options;
        // Out of range, like the -7 above: a row without -image-change must bring it to 10.
        options.pictures.changeMinutes = -3;
        ASSERT_EQ(parse(c.arguments, &options).verdict, WaylandOptionsVerdict::Run);
        EXPECT_EQ(options.pictures.folder, c.folder);
        EXPECT_EQ(options.pictures.carriedOnly, c.carriedOnly);
        EXPECT_EQ(options.pictures.changeMinutes, c.changeMinutes);
        EXPECT_EQ(options.frame.useMirrors, c.mirrors);
        // In the last row this shows that -wallpaper was used up as the folder and not read as a
        // mode as well.
        EXPECT_EQ(options.mode, WaylandMode::Saver);
    }
}

TEST(WaylandOptions, RefuseUnknownOptionsAndBadValuesNamingTheCulpritAndChangingNothing) {
    struct Case {
        std::vector<const char*> arguments;
        const char* culprit;
        // What the message says of it, where the case is about that; null for any.
        const char* problem = nullptr;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"---wallpaper"}, "---wallpaper"},
        {{"wallpaper"}, "wallpaper"},
        {{"--threshold"}, "--threshold"},
        {{"--threshold", "-5"}, "-5"},
        {{"--threshold", "1000001"}, "1000001"},
        {{"--threshold", "12px"}, "12px"},
        {{"--delay"}, "--delay"},
        {{"--delay", "3600000001"}, "3600000001"},
        {{"--delay", "fast"}, "fast"},
        {{"--output"}, "--output"},
        {{"--output", ""}, "--output"},
        {{"--wallpaper", "--root"}, "--root"},
        {{"--wallpaper", "--desktop"}, "--desktop", "does not go with --wallpaper"},
        // The options as they were typed, one dash or two.
        {{"-desktop", "-wallpaper"}, "-desktop", "does not go with -wallpaper"},
        {{"--desktop", "--wallpaper"}, "--desktop", "does not go with --wallpaper"},
        {{"-images"}, "-images"},
        {{"--images", ""}, "--images", "the folder name is empty"},
        {{"--image-change"}, "--image-change"},
        {{"-image-change", "10081"}, "10081"},
        {{"-image-change", "-1"}, "-1"},
        {{"-image-change", "soon"}, "soon"},
        {{"-images", "photos", "-imagechange", "5"}, "-imagechange"},
        {{"--lock", "--wallpaper"}, "--wallpaper", "does not go with --lock"},
        {{"-window", "-lock"}, "-window", "does not go with -lock"},
        {{"--lock", "--output", "HDMI-A-1"}, "--output"},
        {{"-f"}, "-f"},
        {{"--daemonize", "--wallpaper"}, "--daemonize"},
        {{"--grace", "5"}, "--grace"},
        {{"--lock", "--grace"}, "--grace"},
        {{"--lock", "--grace", "3601"}, "3601"},
        {{"--lock", "--grace", "-1"}, "-1"},
        {{"--lock", "--grace", "5s"}, "5s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.culprit);
        WaylandOptions options;
        options.thresholdPixels = 77;
        const WaylandOptionsResult result = parse(c.arguments, &options);
        EXPECT_EQ(result.verdict, WaylandOptionsVerdict::BadOption);
        EXPECT_STREQ(result.culprit, c.culprit);
        EXPECT_STRNE(result.problem, "");
        if (c.problem != nullptr) {
            EXPECT_STREQ(result.problem, c.problem);
        }
        EXPECT_EQ(options.thresholdPixels, 77);
        EXPECT_EQ(options.mode, WaylandMode::Saver);
        EXPECT_EQ(options.pictures.folder, "");
    }
}

TEST(WaylandOptions, ReadTheLockAndItsOwnOptions) {
    struct Case {
        std::vector<const char*> arguments;
        bool daemonize;
        long grace;
    };
    const Case cases[] = {
        {{"--lock"}, false, 0},
        {{"-lock", "-f"}, true, 0},
        {{"--daemonize", "--lock", "--grace", "30"}, true, 30},
        {{"-grace", "3600", "-lock", "--desktop", "-no-mirrors"}, false, 3600},
        {{"--lock", "--grace", "0", "--threshold", "10"}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        WaylandOptions options;
        ASSERT_EQ(parse(c.arguments, &options).verdict, WaylandOptionsVerdict::Run);
        EXPECT_EQ(options.mode, WaylandMode::Lock);
        EXPECT_EQ(options.daemonize, c.daemonize);
        EXPECT_EQ(options.graceSeconds, c.grace);
        EXPECT_EQ(options.outputName, nullptr);
    }
}

TEST(WaylandOptions, HelpWinsWhereverItStandsAndTheUsageNamesEveryOption) {
    WaylandOptions options;
    EXPECT_EQ(parse({"--fps", "-help", "--bogus"}, &options).verdict, WaylandOptionsVerdict::Help);
    EXPECT_EQ(parse({"--help"}, &options).verdict, WaylandOptionsVerdict::Help);
    for (const char* name : {"-wallpaper", "-window", "-output", "-threshold", "-mirrors",
                             "-no-mirrors", "-fps", "-delay", "-images", "-desktop", "-no-images",
                             "-image-change", "-lock", "-daemonize", "-f ", "-grace", "-help"}) {
        EXPECT_NE(std::strstr(waylandUsageText(), name), nullptr) << name;
    }
}

}  // namespace
