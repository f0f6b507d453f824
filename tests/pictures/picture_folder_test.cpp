/*
 * Checks what a folder of files becomes on its way to the loader: which paths listPictureFiles
 * returns, which files readPictureFile agrees to read, and which lines the report functions write
 * about the rest. Folder tests build a small tree under a temporary root and compare the list and
 * the report text exactly, so an extra line fails them as surely as a missing one. The report
 * tests need no files: they call the report functions in a chosen order, because what a report has
 * already said decides what it says next. Both kinds read the text back through a stream in
 * memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/picture_files.h"
#include "pictures/picture_report.h"
#include "tests/pictures/picture_fixtures.h"

namespace {

// What a report wrote, captured in memory.
struct CapturedReport {
    // open_memstream keeps the addresses of text and size and updates both at each flush or close,
    // so this object must stay where it was built and must not be copied.
    char* text = nullptr;
    std::size_t size = 0;
    PictureReport report;
    CapturedReport() { report.stream = open_memstream(&text, &size); }
    // Closing comes first because it can still write to the buffer and move it; only then is text
    // the final pointer, which the caller of open_memstream has to free.
    ~CapturedReport() {
        std::fclose(report.stream);
        std::free(text);
    }
    // Returns everything since the report began, not just what is new, so a test that calls it
    // twice expects the earlier lines again. The flush is what brings text and size up to date.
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

    // An ASSERT in these helpers ends only the helper, not the test that called it; the test goes
    // on with the failure recorded.
    void file(const std::string& name, const std::string& content = "x") {
        ASSERT_TRUE(writeFixtureFile(root + "/" + name,
                                     std::vector<unsigned char>(content.begin(), content.end())));
    }
    // mkdir makes one level at a time, so a test names "sub" before "sub/deeper".
    void folder(const std::string& name) { ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0755), 0); }
    // The target is stored as written and need not exist. A relative one is resolved from the
    // folder holding the link, so ".." at "sub/up" means root.
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0);
    }

    std::string root;
    // Stays false in these tests, so a short list here comes from the limit or the files and not
    // from a stop.
    std::atomic<bool> stop{false};
};

TEST_F(PictureFolder, ListsThePicturesBelowItButNotHiddenOnesNorAnyFolderTwice) {
    folder("sub");
    folder("sub/deeper");
    folder("empty");
    folder(".hidden");
    file("a.jpg");
    // The extension counts in capitals too.
    file("B.PNG");
    file("sub/c.jpeg");
    file("sub/deeper/d.jpe");
    file(".secret.jpg");
    // Its extension is right, but the folder above it is hidden, so the listing must not get this
    // far.
    file(".hidden/e.jpg");
    file("notes.txt");
    // Without a dot this is a whole name and not an extension.
    file("jpg");
    link("..", "sub/up");                     // a loop back to the top
    link(root + "/sub", "sub/deeper/again");  // and one to a folder already entered
    link("a.jpg", "also-a.jpg");              // a link to a picture is a picture
    link("gone.jpg", "dangling.jpg");         // a link to nothing is nothing
    ASSERT_EQ(mkfifo((root + "/pipe.png").c_str(), 0644), 0);

    CapturedReport captured;
    const std::vector<std::string> files = listPictureFiles(root, 100, stop, &captured.report);
    // The order is part of the check. It is that of the bytes in the path: "B" (0x42) comes before
    // "a" (0x61), and "a.jpg" before "also-a.jpg" because "." sorts before "l".
    const std::vector<std::string> expected = {root + "/B.PNG", root + "/a.jpg",
                                               root + "/also-a.jpg", root + "/sub/c.jpeg",
                                               root + "/sub/deeper/d.jpe"};
    EXPECT_EQ(files, expected);
    // Only the pipe earns a line, having a picture's name without being a file. Hidden names,
    // other extensions, the dangling link and the repeated folders are left out silently.
    EXPECT_EQ(captured.written(), "vorlane: skipping " + root + "/pipe.png: not a regular file\n");
}

TEST_F(PictureFolder, StopsListingAtItsLimit) {
    for (int i = 0; i < 12; ++i) file("p" + std::to_string(i) + ".png");
    CapturedReport captured;
    // Only the number is checked, not which five of the twelve are kept. Reaching the limit is no
    // problem to report.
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
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. The pipe and the
    // folder have picture names, so it is their type that turns them away.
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
        // Mode 000 does not hinder the clean-up, since removing a file needs permission on its
        // folder and not on the file.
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
        // The contents matter only after a successful read; for a refusal the return value and the
        // problem text are the whole check.
        if (c.read) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
        }
    }
}

TEST(PictureReportBudget, NamesAFewThenCountsTheRestWhenTheLoadEnds) {
    CapturedReport captured;
    for (int i = 0; i < 20; ++i) {
        reportSkipped(&captured.report, "/p/" + std::to_string(i) + ".jpg", "bad");
    }
    std::string expected;
    // The first six files are named. The other 14 of the 20 are only counted, and nothing is said
    // of them until reportUnnamedCount.
    for (int i = 0; i < 6; ++i)
        expected += "vorlane: skipping /p/" + std::to_string(i) + ".jpg: bad\n";
    EXPECT_EQ(captured.written(), expected);
    reportUnnamedCount(&captured.report);
    reportUnnamedCount(&captured.report);  // counted once
    // Writing the count resets it but does not give back the six names, so this file is counted
    // too and appears as "1 more file", in the singular.
    reportSkipped(&captured.report, "/p/late.jpg", "bad");
    reportUnnamedCount(&captured.report);
    reportNoneUsable(&captured.report, "/p");
    reportNoneUsable(&captured.report, "/p");
    expected += "vorlane: skipped 14 more files without naming them\n";
    expected += "vorlane: skipped 1 more file without naming it\n";
    expected += "vorlane: no usable pictures in /p: showing the carried ones\n";
    EXPECT_EQ(captured.written(), expected);
}

// Once the kept pictures have been announced, the report stays silent on skipped files,
// passed-over folders and a repeat of the announcement. Otherwise a folder that stays away would
// bring the same lines at each change.
TEST(PictureReportBudget, KeepingThePicturesShownIsSaidOnceAndThenNothingUntilALoadSucceeds) {
    CapturedReport captured;
    reportKeptPictures(&captured.report, "/p");
    reportSkipped(&captured.report, "/p", "No such file or directory");
    reportKeptPictures(&captured.report, "/p");
    reportPassedOver(&captured.report, "/proc", "why");
    EXPECT_EQ(captured.written(),
              "vorlane: no usable pictures in /p now: keeping the pictures shown\n");
    // Ends the silence, as a successful load does, so the next three lines of the test are heard
    // again: the skipped file is named and the announcement can be made once more.
    clearKept(&captured.report);
    reportSkipped(&captured.report, "/p/a.jpg", "bad");
    reportKeptPictures(&captured.report, "/p");
    EXPECT_EQ(captured.written(),
              "vorlane: no usable pictures in /p now: keeping the pictures shown\n"
              "vorlane: skipping /p/a.jpg: bad\n"
              "vorlane: no usable pictures in /p now: keeping the pictures shown\n");
}

TEST(PictureReportNames, ControlCharactersAreEscapedSoThatOneFileIsOneLine) {
    struct Case {
        std::string name, shown;
    };
    // Common controls become \n, \t or \r, and other bytes that may not be shown become three
    // octal digits. A backslash is doubled, so a name that really contains "\n" as two characters
    // differs from one with a line break. Valid UTF-8 passes unchanged unless it encodes a control
    // character. Literals are split after \x9b because a hex escape would take the following "2"
    // as well, and the name with a NUL gives its length, 12, or it would end at the NUL.
    const Case cases[] = {
        {"/p/plain name.jpg", "/p/plain name.jpg"},
        {"/p/a.jpg: fine\nvorlane: skipping /etc/passwd",
         "/p/a.jpg: fine\\nvorlane: skipping /etc/passwd"},
        {"/p/\033]0;owned\007\033[2J.png", "/p/\\033]0;owned\\007\\033[2J.png"},
        {"/p/tab\tcr\r.jpg", "/p/tab\\tcr\\r.jpg"},
        {"/p/back\\slash.jpg", "/p/back\\\\slash.jpg"},
        {"/p/del\177.jpg", "/p/del\\177.jpg"},
        {"/p/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x88.jpg",
         "/p/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x88.jpg"},
        {"/p/c1\xc2\x9b"
         "2J.jpg",
         "/p/c1\\302\\2332J.jpg"},  // U+009B, a terminal's CSI
        {"/p/raw\x9b"
         "2J.jpg",
         "/p/raw\\2332J.jpg"},                             // not UTF-8
        {"/p/cut\xe2\x82", "/p/cut\\342\\202"},            // a sequence cut short
        {"/p/long\xc0\xaf.jpg", "/p/long\\300\\257.jpg"},  // an overlong "/"
        {std::string("/p/nul\0x.jpg", 12), "/p/nul\\000x.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(printableName(c.name), c.shown);
        CapturedReport captured;
        // The reason is escaped like the name, so neither can break the line or reach the terminal
        // as a control sequence.
        reportSkipped(&captured.report, c.name, "not a JPEG or PNG picture\n\033[31m");
        EXPECT_EQ(captured.written(),
                  "vorlane: skipping " + c.shown + ": not a JPEG or PNG picture\\n\\033[31m\n");
    }
}

TEST_F(PictureFolder, TheKernelsFileSystemsArePassedOverAndThatIsSaidOnce) {
    file("a.jpg");
    link("/proc", "proc");
    link("/sys", "sys");
    link("/dev", "dev");
    CapturedReport captured;
    EXPECT_EQ(listPictureFiles(root, 100, stop, &captured.report),
              std::vector<std::string>{root + "/a.jpg"});
    const std::string lines = captured.written();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    // The match stops after the root because any of the three links may be the one that is named.
    EXPECT_NE(lines.find("vorlane: not entering " + root + "/"), std::string::npos) << lines;
    EXPECT_NE(lines.find(": a file system of the kernel's, not of pictures\n"), std::string::npos)
        << lines;

    // A new report is needed, as the first has already used its one line. Here the kernel's folder
    // is the one asked for, and it is refused just as when it is met through a link.
    CapturedReport direct;
    EXPECT_TRUE(listPictureFiles("/proc", 100, stop, &direct.report).empty());
    EXPECT_EQ(direct.written(),
              "vorlane: not entering /proc: a file system of the kernel's, not of pictures\n");
}

}  // namespace
