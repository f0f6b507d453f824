#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "host/linux/picture_files.h"
#include "host/linux/picture_report.h"
#include "tests/pictures/picture_fixtures.h"

namespace {

// What a report wrote, captured in memory.
struct CapturedReport {
    char* text = nullptr;
    std::size_t size = 0;
    PictureReport report;
    CapturedReport() { report.stream = open_memstream(&text, &size); }
    ~CapturedReport() {
        std::fclose(report.stream);
        std::free(text);
    }
    std::string written() {
        std::fflush(report.stream);
        return std::string(text, size);
    }
};

class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeFixtureFolder();
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { removeFixtureFolder(root); }

    void file(const std::string& name, const std::string& content = "x") {
        ASSERT_TRUE(writeFixtureFile(root + "/" + name,
                                     std::vector<unsigned char>(content.begin(), content.end())));
    }
    void folder(const std::string& name) { ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0755), 0); }
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0);
    }

    std::string root;
    std::atomic<bool> stop{false};
};

TEST_F(PictureFolder, ListsThePicturesBelowItButNotHiddenOnesNorAnyFolderTwice) {
    folder("sub");
    folder("sub/deeper");
    folder("empty");
    folder(".hidden");
    file("a.jpg");
    file("B.PNG");
    file("sub/c.jpeg");
    file("sub/deeper/d.jpe");
    file(".secret.jpg");
    file(".hidden/e.jpg");
    file("notes.txt");
    file("jpg");
    link("..", "sub/up");                     // a loop back to the top
    link(root + "/sub", "sub/deeper/again");  // and one to a folder already entered
    link("a.jpg", "also-a.jpg");              // a link to a picture is a picture
    link("gone.jpg", "dangling.jpg");         // a link to nothing is nothing
    ASSERT_EQ(mkfifo((root + "/pipe.png").c_str(), 0644), 0);

    CapturedReport captured;
    const std::vector<std::string> files = listPictureFiles(root, 100, stop, &captured.report);
    const std::vector<std::string> expected = {root + "/B.PNG", root + "/a.jpg",
                                               root + "/also-a.jpg", root + "/sub/c.jpeg",
                                               root + "/sub/deeper/d.jpe"};
    EXPECT_EQ(files, expected);
    EXPECT_EQ(captured.written(), "vorlane: skipping " + root + "/pipe.png: not a regular file\n");
}

TEST_F(PictureFolder, StopsListingAtItsLimit) {
    for (int i = 0; i < 12; ++i) file("p" + std::to_string(i) + ".png");
    CapturedReport captured;
    EXPECT_EQ(listPictureFiles(root, 5, stop, &captured.report).size(), 5u);
    EXPECT_EQ(captured.written(), "");
}

TEST_F(PictureFolder, AFolderThatIsNotThereIsReportedOnce) {
    CapturedReport captured;
    EXPECT_TRUE(listPictureFiles(root + "/vanished", 100, stop, &captured.report).empty());
    EXPECT_EQ(captured.written(),
              "vorlane: skipping " + root + "/vanished: No such file or directory\n");
}

TEST_F(PictureFolder, ReadsOnlyRegularFilesOfBoundedSize) {
    file("small.jpg", "0123456789");
    folder("folder.jpg");
    ASSERT_EQ(mkfifo((root + "/pipe.jpg").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::size_t maxBytes;
        bool read;
        const char* problem;
    };
    std::vector<Case> cases = {
        {"small.jpg", 10, true, ""},
        {"small.jpg", 9, false, "file too large"},
        // Opened without waiting for a writer, then turned away.
        {"pipe.jpg", 100, false, "not a regular file"},
        {"folder.jpg", 100, false, "not a regular file"},
        {"missing.jpg", 100, false, "No such file or directory"},
    };
    // Root reads a file of mode 000; everyone else is refused.
    if (geteuid() != 0) {
        file("locked.jpg");
        ASSERT_EQ(chmod((root + "/locked.jpg").c_str(), 0), 0);
        cases.push_back({"locked.jpg", 100, false, "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes;
        std::string problem;
        EXPECT_EQ(readPictureFile(root + "/" + c.name, c.maxBytes, &bytes, &problem), c.read);
        EXPECT_EQ(problem, c.problem);
        if (c.read) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
        }
    }
}

TEST(PictureReportBudget, NamesAFewThenSaysOnceThatThereAreMore) {
    CapturedReport captured;
    for (int i = 0; i < 20; ++i) {
        reportSkipped(&captured.report, "/p/" + std::to_string(i) + ".jpg", "bad");
    }
    reportNoneUsable(&captured.report, "/p");
    reportNoneUsable(&captured.report, "/p");
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += "vorlane: skipping /p/" + std::to_string(i) + ".jpg: bad\n";
    expected += "vorlane: skipping more pictures without naming them\n";
    expected += "vorlane: no usable pictures in /p: showing the carried ones\n";
    EXPECT_EQ(captured.written(), expected);
}

}  // namespace
