/*
 * Checks how the source of the pictures is settled: command-line options are read into a
 * PictureOptions, the text of a .xscreensaver file gives a folder and a yes or no for desktop
 * pictures, and pictureFolderToUse weighs the two. The parsing tests are tables of cases that
 * touch no files, while the later tests put a real settings file in a fixture folder and remove
 * the folder at the end. Reads that could block run in a forked child that reports through a pipe,
 * so a hang shows up as a failed expectation instead of stopping the test program.
 */
#include "host/linux/picture_options.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/xscreensaver_preferences.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/seconds.h"

namespace {

TEST(PictureOptions, TakesItsOwnOptionsAndLeavesTheRest) {
    struct Case {
        std::vector<const char*> argv;  // after the program's name
        OptionTaken taken;
        // The index must end on the last argument used, so that a caller's own ++ reaches the next
        // one. With "-images", "/p" it moves from 1 to 2; a missing value leaves it at 1, while an
        // unfit value still counts as used and gives 2.
        int lastIndex;  // where the index stands after the call
        std::string folder;
        bool carriedOnly;
        // 10 is what an untouched PictureOptions holds, so rows with a refused value expect it
        // too: "10081" and "-1" fall outside 0 to 10080 and must not be stored.
        long changeMinutes;
        // Defaulted so that only the rows giving the desktop option need to spell it out. That
        // option takes no value: in "--desktop", "/p" the index stays at 1 and "/p" is left alone.
        bool desktop = false;
    };
    const Case cases[] = {
        {{"-images", "/p"}, OptionTaken::Taken, 2, "/p", false, 10},
        {{"--images", "rel"}, OptionTaken::Taken, 2, "rel", false, 10},
        {{"-images"}, OptionTaken::MissingValue, 1, "", false, 10},
        {{"-images", ""}, OptionTaken::UnfitValue, 2, "", false, 10},
        {{"-no-images"}, OptionTaken::Taken, 1, "", true, 10},
        {{"-desktop"}, OptionTaken::Taken, 1, "", false, 10, true},
        {{"--desktop", "/p"}, OptionTaken::Taken, 1, "", false, 10, true},
        {{"-desktops"}, OptionTaken::NotOurs, 1, "", false, 10},
        {{"-image-change", "0"}, OptionTaken::Taken, 2, "", false, 0},
        {{"--image-change", "10080"}, OptionTaken::Taken, 2, "", false, 10080},
        {{"-image-change", "10081"}, OptionTaken::UnfitValue, 2, "", false, 10},
        {{"-image-change", "-1"}, OptionTaken::UnfitValue, 2, "", false, 10},
        {{"-image-change"}, OptionTaken::MissingValue, 1, "", false, 10},
        {{"-imagesx", "/p"}, OptionTaken::NotOurs, 1, "", false, 10},
        {{"-root"}, OptionTaken::NotOurs, 1, "", false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        std::vector<const char*> argv = {"vorlane"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        PictureOptions options;
        int index = 1;
        EXPECT_EQ(takePictureOption(static_cast<int>(argv.size()), argv.data(), &index, &options),
                  c.taken);
        EXPECT_EQ(index, c.lastIndex);
        EXPECT_EQ(options.folder, c.folder);
        EXPECT_EQ(options.carriedOnly, c.carriedOnly);
        EXPECT_EQ(options.changeMinutes, c.changeMinutes);
        EXPECT_EQ(options.desktop, c.desktop);
    }
}

// Each of the three options must undo what the others set. After "-images", "/p", "-desktop" the
// folder is empty again, not "/p" alongside desktop.
TEST(PictureOptions, OfImagesDesktopAndNoImagesTheLastCounts) {
    struct Case {
        std::vector<const char*> argv;
        std::string folder;
        bool desktop;
        bool carriedOnly;
    };
    const Case cases[] = {
        {{"-images", "/p", "-desktop"}, "", true, false},
        {{"-desktop", "-images", "/p"}, "/p", false, false},
        {{"-desktop", "-no-images"}, "", false, true},
        {{"-no-images", "-desktop"}, "", true, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vorlane"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        PictureOptions options;
        // The call leaves the index on an option's value and ++ steps past it: for "-images",
        // "/p", "-desktop" it goes 1, 2, then 3.
        for (int index = 1; index < static_cast<int>(argv.size()); ++index) {
            ASSERT_EQ(
                takePictureOption(static_cast<int>(argv.size()), argv.data(), &index, &options),
                OptionTaken::Taken);
        }
        EXPECT_EQ(options.folder, c.folder);
        EXPECT_EQ(options.desktop, c.desktop);
        EXPECT_EQ(options.carriedOnly, c.carriedOnly);
    }
}

TEST(XscreensaverPreferences, NamesTheImageFolderOnlyWhenRandomImagesAreChosen) {
    struct Case {
        const char* text;
        const char* folder;
    };
    const Case cases[] = {
        {"chooseRandomImages: True\nimageDirectory: /srv/pictures\n", "/srv/pictures"},
        {"imageDirectory:\t~/Pictures  \nchooseRandomImages:\tTrue\n", "/home/u/Pictures"},
        {"chooseRandomImages: true\nimageDirectory: ~\n", "/home/u"},
        {"chooseRandomImages: True\nimageDirectory: Photos/2024\n", "/home/u/Photos/2024"},
        {"chooseRandomImages: False\nimageDirectory: /srv/pictures\n", ""},
        {"imageDirectory: /srv/pictures\n", ""},
        {"chooseRandomImages: True\nimageDirectory:\n", ""},
        {"chooseRandomImages: True\r\nimageDirectory: /srv/p\r\n", "/srv/p"},
        {"grabDesktopImages: True\nchooseRandomImages: True\nimageDirectory: /a\n"
         "imageDirectory: /b\n",
         "/b"},
        {"chooseRandomImages: True\nimageDirectory: https://example.org/feed.rss\n",
         "https://example.org/feed.rss"},
        {"chooseRandomImages: True\nimageDirectory: feed+https://e.org/a\n",
         "feed+https://e.org/a"},
        {"chooseRandomImages: True\nimageDirectory: Photos/a://b\n", "/home/u/Photos/a://b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xscreensaverImageFolder(c.text, "/home/u"), c.folder);
    }
}

TEST(XscreensaverPreferences, OnlyGrabDesktopImagesFalseForbidsPicturesOfTheDesktop) {
    struct Case {
        const char* text;
        bool allowed;
    };
    // Without the setting the answer is yes, and the last grabDesktopImages line decides. The key
    // matches in any letter case, "off" and "no" count as False, and a False for another key
    // changes nothing.
    const Case cases[] = {
        {"", true},
        {"grabDesktopImages: True\n", true},
        {"grabDesktopImages:\tFalse\n", false},
        {"  grabdesktopimages : off\r\n", false},
        {"grabDesktopImages: False\ngrabDesktopImages: True\n", true},
        {"grabDesktopImages: True\nchooseRandomImages: True\ngrabDesktopImages: no\n", false},
        {"grabVideoFrames: False\nchooseRandomImages: False\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xscreensaverAllowsDesktopPictures(c.text), c.allowed);
    }
}

// What read(home) wrote to messages and gave back, read in a child process: a read that blocks
// (in open() on a FIFO, say) shows as a child that has not ended within the limit, and is
// killed.
struct ChildRead {
    // Stays false when the pipe cannot be made or the child has to be killed, so callers check it
    // before trusting the two strings.
    bool ended = false;
    std::string said;
    std::string result;
};

// The child sends the messages, a NUL and then the result as one report; the parent polls for its
// end and splits the report at the first NUL. The messages themselves must therefore hold no NUL.
template <typename Read>
ChildRead readInAChild(Read read) {
    ChildRead child;
    char* text = nullptr;
    std::size_t size = 0;
    int ends[2];
    if (pipe(ends) != 0) return child;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        std::FILE* messages = open_memstream(&text, &size);
        const std::string result = read(messages);
        // The memory stream sets text and size only when flushed or closed, so this must come
        // before they are used.
        std::fclose(messages);
        const std::string report = std::string(text, size) + '\0' + result;
        // The parent reads only after the child has ended, so the report has to fit in the pipe's
        // buffer; a longer one would block here until the deadline.
        const ssize_t ignored = write(ends[1], report.data(), report.size());
        static_cast<void>(ignored);
        // Ends the child without running exit handlers or flushing stdio buffers copied from the
        // parent, and keeps it from going on with the remaining tests.
        _exit(0);
    }
    // While the parent held this end open, its read loop below would never see the end of the
    // data.
    close(ends[1]);
    int status = 0;
    const double deadline = secondsNow() + 20.0;
    while (!child.ended && secondsNow() < deadline) {
        // With WNOHANG, waitpid gives 0 while the child still runs, which keeps the loop polling.
        child.ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!child.ended) pause(0.01);
    }
    if (!child.ended) {
        kill(pid, SIGKILL);
        // Collects the killed child so that it does not linger as a zombie.
        waitpid(pid, &status, 0);
    } else {
        std::string report;
        char buffer[4096];
        ssize_t got = 0;
        // The :: is needed because the parameter named read hides the system call.
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
            report.append(buffer, static_cast<std::size_t>(got));
        }
        // If the child died before writing, there is no NUL: both strings stay empty although
        // ended is true.
        const std::size_t split = report.find('\0');
        child.said = report.substr(0, split);
        if (split != std::string::npos) child.result = report.substr(split + 1);
    }
    close(ends[0]);
    return child;
}

// A ~/.xscreensaver that is no regular file of a settings file's size is read as no file, at
// once, with one line; no settings come from it.
TEST(XscreensaverPreferences, ASettingsFileThatIsNoPlainFileIsIgnoredInOneLineAndNeverWaitedOn) {
    const std::string large(2u << 20, '#');
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture; the large text is handed in as
        // an argument instead.
        void (*make)(const std::string& path, const std::string& large);
        const char* why;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0600); },
         "not a regular file"},
        {"the zero device",
         [](const std::string& path, const std::string&) {
             // Reading this device never reaches an end, so a reader that followed the link
             // without checking the file's type would run on until the limit.
             const int linked = symlink("/dev/zero", path.c_str());
             static_cast<void>(linked);
         },
         "not a regular file"},
        {"a folder", [](const std::string& path, const std::string&) { mkdir(path.c_str(), 0700); },
         "not a regular file"},
        {"2 MB",
         [](const std::string& path, const std::string& text) {
             writeFixtureFile(path, std::vector<unsigned char>(text.begin(), text.end()));
         },
         "file too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = makeFixtureFolder();
        ASSERT_FALSE(home.empty());
        c.make(home + "/.xscreensaver", large);
        struct stat made {};
        // lstat looks at the link itself, so this confirms that the entry was made, whatever it
        // points to.
        ASSERT_EQ(lstat((home + "/.xscreensaver").c_str(), &made), 0);  // the set-up
        // Compared for equality, so a second line or any extra word fails as well.
        const std::string line = "vorlane: ignoring " + home + "/.xscreensaver: " + c.why + "\n";
        const ChildRead folder = readInAChild(
            [&](std::FILE* messages) { return xscreensaverImageFolderOf(home, messages); });
        EXPECT_TRUE(folder.ended) << "still reading after 20 s";
        EXPECT_EQ(folder.said, line);
        EXPECT_EQ(folder.result, "");
        // The yes or no travels through the pipe as text. "yes" is expected because an ignored
        // file leaves the default, which allows desktop pictures.
        const ChildRead allowed = readInAChild([&](std::FILE* messages) {
            return std::string(xscreensaverAllowsDesktopPicturesOf(home, messages) ? "yes" : "no");
        });
        EXPECT_TRUE(allowed.ended) << "still reading after 20 s";
        EXPECT_EQ(allowed.said, line);
        EXPECT_EQ(allowed.result, "yes");
        removeFixtureFolder(home);
    }
}

TEST(PictureFolderChoice, NoImagesWinsThenImagesThenXscreensaversSetting) {
    const std::string home = makeFixtureFolder();
    ASSERT_FALSE(home.empty());
    const std::string settings = "chooseRandomImages: True\nimageDirectory: ~/Pictures\n";
    ASSERT_TRUE(writeFixtureFile(home + "/.xscreensaver",
                                 std::vector<unsigned char>(settings.begin(), settings.end())));
    PictureOptions none;
    PictureOptions images;
    images.folder = "/given";
    PictureOptions carried;
    carried.carriedOnly = true;
    // "~/Pictures" becomes a path under the fixture's home. The next call differs only in its last
    // argument: false keeps the settings file from supplying a folder.
    EXPECT_EQ(pictureFolderToUse(none, home, true), home + "/Pictures");
    EXPECT_EQ(pictureFolderToUse(none, home, false), "");
    EXPECT_EQ(pictureFolderToUse(images, home, true), "/given");
    // carriedOnly gives an empty folder even though the settings file names one.
    EXPECT_EQ(pictureFolderToUse(carried, home, true), "");
    // A home without a settings file gives an empty folder, not an error.
    EXPECT_EQ(pictureFolderToUse(none, home + "/nowhere", true), "");
    removeFixtureFolder(home);
}

}  // namespace
