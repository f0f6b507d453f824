#include "host/linux/picture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/xscreensaver_preferences.h"
#include "tests/pictures/picture_fixtures.h"

namespace {

TEST(PictureOptions, TakesItsOwnOptionsAndLeavesTheRest) {
    struct Case {
        std::vector<const char*> argv;  // after the program's name
        OptionTaken taken;
        int lastIndex;  // where the index stands after the call
        std::string folder;
        bool carriedOnly;
        long changeMinutes;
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
    EXPECT_EQ(pictureFolderToUse(none, home, true), home + "/Pictures");
    EXPECT_EQ(pictureFolderToUse(none, home, false), "");
    EXPECT_EQ(pictureFolderToUse(images, home, true), "/given");
    EXPECT_EQ(pictureFolderToUse(carried, home, true), "");
    EXPECT_EQ(pictureFolderToUse(none, home + "/nowhere", true), "");
    removeFixtureFolder(home);
}

}  // namespace
