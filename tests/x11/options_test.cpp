/*
 * Checks how the saver's command line and one environment value become a SaverOptions, a verdict
 * and, on failure, the culprit. The option tests go through one helper that builds an argument
 * vector and calls parseOptions, while the two number readers, parseWindowId and parseDelay, are
 * also called directly with tables of texts. Outputs are often filled beforehand with values the
 * parser would not choose, so a test can tell a field that was written from one left alone. No X
 * server is needed.
 */
#include "host/x11/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the vector by value so that the program name can be put in front, as main would receive
// it. The storage has no null pointer after its last entry, unlike main's argv, so the parser has
// to go by the count. It dies on return, but the texts are literals, so a culprit pointing at one
// can still be read.
OptionsResult parse(std::vector<const char*> arguments, const char* windowVariable,
                    SaverOptions* options) {
    arguments.insert(arguments.begin(), "vorlane");
    return parseOptions(static_cast<int>(arguments.size()), arguments.data(), windowVariable,
                        options);
}

TEST(WindowId, ReadsDecimalAndHexadecimalAndRejectsTheRest) {
    struct Case {
        const char* text;
        bool valid;
        unsigned long id;
    };
    // The accepted range ends at 0x1fffffff, 29 bits all set; one more, 0x20000000, is refused.
    // The long row of nines overflows even a 64-bit integer, so it must be refused, not wrapped or
    // clamped.
    const Case cases[] = {
        {"4194311", true, 4194311UL},
        {"0x400007", true, 0x400007UL},
        {"0X1aF", true, 0x1afUL},
        {"0x1fffffff", true, 0x1fffffffUL},
        {"0x20000000", false, 0},  // wider than any X resource id
        {"99999999999999999999999", false, 0},
        {"0", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"12abc", false, 0},
        {"-5", false, 0},
        {" 5", false, 0},
        {"0x12g", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 77, so finding it afterwards proves that a refused text left the output
        // untouched.
        unsigned long id = 77;
        EXPECT_EQ(parseWindowId(c.text, &id), c.valid) << c.text;
        EXPECT_EQ(id, c.valid ? c.id : 77UL) << c.text;
    }
}

TEST(Options, DefaultsToAnOwnWindowWithMirrorsNoFpsLineAndXscreensaversDelay) {
    SaverOptions options;
    // Each of these is the opposite of, or differs from, the default expected below, so the test
    // passes only if parsing resets the fields itself.
    options.frame.useMirrors = false;
    options.frame.showFps = true;
    options.frame.delayMicroseconds = 5;
    EXPECT_EQ(parse({}, nullptr, &options).verdict, OptionsVerdict::Run);
    EXPECT_EQ(options.target, DrawTarget::OwnWindow);
    EXPECT_TRUE(options.frame.useMirrors);
    EXPECT_FALSE(options.frame.showFps);
    EXPECT_EQ(options.frame.delayMicroseconds, 20000);
}

TEST(Delay, ReadsNonNegativeDecimalMicroseconds) {
    struct Case {
        const char* text;
        bool valid;
        long microseconds;
    };
    // Zero is a valid delay, though not a valid window id. The upper limit is inclusive, and
    // 3600000000 does not fit in 32 signed bits, so these rows need a 64-bit long.
    const Case cases[] = {
        {"20000", true, 20000},   {"0", true, 0},
        {"007", true, 7},         {"3600000000", true, 3600000000L},  // an hour
        {"3600000001", false, 0}, {"99999999999999999999999", false, 0},
        {"-1", false, 0},         {"+5", false, 0},
        {"", false, 0},           {"10ms", false, 0},
        {"0x10", false, 0},       {" 5", false, 0},
        {"1.5", false, 0},
    };
    for (const Case& c : cases) {
        long microseconds = 77;
        EXPECT_EQ(parseDelay(c.text, &microseconds), c.valid) << c.text;
        EXPECT_EQ(microseconds, c.valid ? c.microseconds : 77L) << c.text;
    }
}

TEST(Options, ReadsEveryOptionWithOneDashOrTwo) {
    SaverOptions options;
    ASSERT_EQ(parse({"--no-mirrors", "-fps", "-fullscreen"}, nullptr, &options).verdict,
              OptionsVerdict::Run);
    EXPECT_FALSE(options.frame.useMirrors);
    EXPECT_TRUE(options.frame.showFps);
    EXPECT_EQ(options.target, DrawTarget::Fullscreen);

    // Of two contradicting switches the later one wins, here for the mirrors and below for the
    // target.
    ASSERT_EQ(parse({"-no-mirrors", "--mirrors", "--root"}, nullptr, &options).verdict,
              OptionsVerdict::Run);
    EXPECT_TRUE(options.frame.useMirrors);
    EXPECT_EQ(options.target, DrawTarget::RootWindow);

    ASSERT_EQ(parse({"-root", "-window"}, nullptr, &options).verdict, OptionsVerdict::Run);
    EXPECT_EQ(options.target, DrawTarget::OwnWindow);

    ASSERT_EQ(parse({"-delay", "0"}, nullptr, &options).verdict, OptionsVerdict::Run);
    EXPECT_EQ(options.frame.delayMicroseconds, 0);
    ASSERT_EQ(parse({"--delay", "50000", "-fps"}, nullptr, &options).verdict, OptionsVerdict::Run);
    EXPECT_EQ(options.frame.delayMicroseconds, 50000);
    EXPECT_TRUE(options.frame.showFps);

    EXPECT_EQ(parse({"-fps", "--help"}, nullptr, &options).verdict, OptionsVerdict::Help);
}

TEST(Options, ChoosesTheWindowFromTheCommandLineThenTheEnvironment) {
    SaverOptions options;
    // An explicit id beats both the variable and a -root that comes after it, so the target is not
    // simply the last one named.
    ASSERT_EQ(parse({"-window-id", "0x600001", "-root"}, "0x500001", &options).verdict,
              OptionsVerdict::Run);
    EXPECT_EQ(options.target, DrawTarget::GivenWindow);
    EXPECT_EQ(options.windowId, 0x600001UL);

    // xscreensaver passes -root and names its own window in the environment.
    ASSERT_EQ(parse({"--root"}, "5242881", &options).verdict, OptionsVerdict::Run);
    EXPECT_EQ(options.target, DrawTarget::GivenWindow);
    EXPECT_EQ(options.windowId, 5242881UL);

    ASSERT_EQ(parse({"-root"}, "", &options).verdict, OptionsVerdict::Run);
    EXPECT_EQ(options.target, DrawTarget::RootWindow);

    // A bad variable has its own verdict, and the culprit is its value, since no argument is to
    // blame.
    const OptionsResult badVariable = parse({}, "garbage", &options);
    EXPECT_EQ(badVariable.verdict, OptionsVerdict::BadEnvironment);
    EXPECT_STREQ(badVariable.culprit, "garbage");
}

TEST(Options, NamesTheBadArgumentAndLeavesTheOptionsAlone) {
    struct Case {
        std::vector<const char*> arguments;
        const char* culprit;
        const char* problem = nullptr;  // what the message says of it; null for any
    };
    // A missing value is blamed on the option, a bad value on itself. The word after an option
    // that takes a value is read as that value even if it looks like an option: in "-window-id
    // -fps" the culprit is "-fps".
    const Case cases[] = {
        {{"-fps", "-frobnicate"}, "-frobnicate"},
        {{"-window-id"}, "-window-id"},
        {{"-window-id", "0xzz"}, "0xzz"},
        {{"-window-id", "-fps"}, "-fps"},
        {{"fps"}, "fps"},
        {{"-"}, "-"},
        {{"---fps"}, "---fps"},
        {{"-mirror"}, "-mirror"},
        {{"-delay"}, "-delay"},
        {{"-delay", "-1"}, "-1"},
        {{"--delay", "fast"}, "fast"},
        {{"-delay", "-fps"}, "-fps"},
        // An empty folder name would make an empty culprit: the option is named instead.
        {{"-images", ""}, "-images", "the folder name is empty"},
        {{"-image-change", ""}, "", "not a value it takes"},
    };
    for (const Case& c : cases) {
        SaverOptions options;
        options.windowId = 42;
        // The variable holds a valid id on purpose: had it been stored before the bad argument was
        // found, windowId would be 4194305 instead of 42.
        const OptionsResult result = parse(c.arguments, "0x400001", &options);
        EXPECT_EQ(result.verdict, OptionsVerdict::BadOption) << c.culprit;
        EXPECT_STREQ(result.culprit, c.culprit);
        if (c.problem != nullptr) {
            EXPECT_STREQ(result.problem, c.problem);
        }
        EXPECT_EQ(options.windowId, 42UL) << c.culprit;
    }
}

}  // namespace
