#include "host/win32_portable/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::intptr_t kForeground = 4242;

std::intptr_t foregroundWindow() {
    return kForeground;
}

struct Row {
    const char* arguments;  // what follows the program name and the one character after it
    SaverMode mode;
    std::intptr_t parent;
};

const Row kRows[] = {
    {"", SaverMode::Configure, 0},
    {"   ", SaverMode::Configure, 0},
    {"/c", SaverMode::Configure, kForeground},
    {"/c   ", SaverMode::Configure, kForeground},
    {"/c: :", SaverMode::Configure, kForeground},
    {"/c:1234", SaverMode::Configure, 1234},
    {"/c 1234", SaverMode::Configure, 1234},
    {"-C1234", SaverMode::Configure, 1234},
    {"/p 1234", SaverMode::Preview, 1234},
    {"/p:1234", SaverMode::Preview, 1234},
    {"/l1234", SaverMode::Preview, 1234},
    {"p 1234", SaverMode::Preview, 1234},
    {"/P :: 77", SaverMode::Preview, 77},
    {"/L-5", SaverMode::Preview, -5},
    {"/p 12ab", SaverMode::Preview, 12},
    {"/p", SaverMode::Preview, 0},
    {"/p x", SaverMode::Preview, 0},
    {"/s", SaverMode::Saver, 0},
    {"-S", SaverMode::Saver, 0},
    {"s", SaverMode::Saver, 0},
    {"/s 1234", SaverMode::Saver, 0},
    {"/s /p 5", SaverMode::Saver, 0},
    {"/a 1234", SaverMode::ChangePassword, 1234},
    {"-A:99", SaverMode::ChangePassword, 99},
    {"/a", SaverMode::ChangePassword, 0},
    {"/x", SaverMode::None, 0},
    {"--s", SaverMode::None, 0},
    {"//s", SaverMode::None, 0},
    {"-", SaverMode::None, 0},
    {"/", SaverMode::None, 0},
    {"\t/s", SaverMode::None, 0},
    {"  /s", SaverMode::Saver, 0},
};

// Every form the program name takes, each with what ends it.
const char* const kProgramNames[] = {
    "vorlane.scr ",
    "\"vorlane.scr\" ",
    "\"vorlane.scr\"",
    "\"C:\\Program Files\\Vorlane\\vorlane.scr\" ",
    "C:\\WINDOWS\\vorlane.scr ",
};

TEST(ParseCommandLine, EveryRowAfterEveryProgramName) {
    for (const char* name : kProgramNames) {
        for (const Row& row : kRows) {
            const std::string text = std::string(name) + row.arguments;
            const CommandLine result = parseCommandLine(text.c_str(), foregroundWindow);
            EXPECT_EQ(result.mode, row.mode) << '[' << text << ']';
            EXPECT_EQ(result.parent, row.parent) << '[' << text << ']';
        }
    }
}

TEST(ParseCommandLine, ProgramNameEdges) {
    const Row cases[] = {
        // Nothing but the program name.
        {"vorlane.scr", SaverMode::Configure, 0},
        {"\"vorlane.scr\"", SaverMode::Configure, 0},
        // An unclosed quote swallows the whole line.
        {"\"C:\\Saver Dir\\vorlane.scr /s", SaverMode::Configure, 0},
        // An unquoted path ends at its first space: the next word's first letter is the switch.
        {"C:\\Program Files\\vorlane.scr /s", SaverMode::None, 0},
        {"C:\\Old Saver\\vorlane.scr", SaverMode::Saver, 0},
        {"C:\\My Lantern\\vorlane.scr /s", SaverMode::Preview, 0},
        // A tab does not end an unquoted name: the whole line is the name.
        {"vorlane.scr\t/s", SaverMode::Configure, 0},
        // Exactly one character is stepped over after the name, whatever it is.
        {"\"vorlane.scr\"x/s", SaverMode::None, 0},
        {"\"vorlane.scr\"s", SaverMode::Saver, 0},
        {"", SaverMode::Configure, 0},
    };
    for (const Row& row : cases) {
        const CommandLine result = parseCommandLine(row.arguments, foregroundWindow);
        EXPECT_EQ(result.mode, row.mode) << '[' << row.arguments << ']';
        EXPECT_EQ(result.parent, row.parent) << '[' << row.arguments << ']';
    }
}

TEST(ParseCommandLine, ForegroundWindowIsAskedOnlyForABareC) {
    static int asked = 0;
    const ForegroundWindowQuery counting = [] {
        ++asked;
        return std::intptr_t{7};
    };
    const char* const texts[] = {"x /c:12", "x /p", "x /s", "x", "x /a 3", "x /q"};
    for (const char* text : texts) parseCommandLine(text, counting);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(parseCommandLine("x /c ::", counting).parent, 7);
    EXPECT_EQ(asked, 1);
}

}  // namespace
