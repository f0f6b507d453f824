/*
 * Checks how picture files become the atlas the scene shows, first by calling makePictureAtlas
 * directly and then through the loader, whose worker does it in the background. Direct tests write
 * plain pictures, build the atlas and recognise each cell by the colour at its middle. Loader
 * tests start a worker on a folder, wait for its atlas or its lines, and stop it. A worker that
 * writes into the fixture's memory stream must be stopped before that text is read; tests that
 * follow the lines while it runs give it a pipe instead. One test runs the program again as a
 * child with little address space.
 */
#include "pictures/picture_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pictures/picture_atlas.h"
#include "pictures/picture_choice.h"
#include "pictures/picture_report.h"
#include "scene/cereal_scene.h"
#include "tests/pictures/loader_waits.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/allocation_counter.h"

namespace {

// The two colours lie far more than near's tolerance apart, so a cell cannot count as both.
const FixtureRgb kGreen = {0, 220, 0};
const FixtureRgb kBlue = {0, 0, 230};

// Both are references because the flush may move the buffer and change its size. Passed by value,
// they would hold what was true before the flush.
std::string written(std::FILE* stream, char* const& text, const std::size_t& size) {
    std::fflush(stream);
    return std::string(text, size);
}

class PictureChoice : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeFixtureFolder();
        ASSERT_FALSE(root.empty());
        std::string problem;
        ASSERT_TRUE(decodeCarriedMask(&mask, &problem)) << problem;
        report.stream = open_memstream(&text, &size);
    }
    void TearDown() override {
        std::fclose(report.stream);
        std::free(text);
        // The pixels belong to the caller once an atlas is made, and come from new[]. Without an
        // atlas the pointer is null, which delete[] accepts.
        delete[] image.pixels;
        removeFixtureFolder(root);
    }

    // One colour throughout means that scaling or cropping to a cell cannot change what is found
    // at its middle. Tests of the loader ignore the returned path, since the loader finds the file
    // itself.
    std::string plain(const std::string& name, const FixtureRgb& colour, bool png) {
        const FixtureRgb all[4] = {colour, colour, colour, colour};
        const std::vector<unsigned char> rgb = quadrantPixels(240, 320, all);
        const std::string path = root + "/" + name;
        EXPECT_TRUE(writeFixtureFile(
            path, png ? encodeFixturePng(rgb, 240, 320) : encodeFixtureJpeg(rgb, 240, 320)));
        return path;
    }
    // The name passes for a picture and the four bytes do not, so the file is listed and then
    // fails when it is decoded.
    std::string junk(const std::string& name) {
        const std::string path = root + "/" + name;
        EXPECT_TRUE(writeFixtureFile(path, {'n', 'o', 'p', 'e'}));
        return path;
    }
    // The colour at the middle of each cell.
    std::vector<FixtureRgb> cellColours() const {
        std::vector<FixtureRgb> colours;
        for (int kind = 0; kind < kPictureCellCount; ++kind) {
            // Cells are 128 × 192, eight to a row, and 64 and 96 lead to the middle. Kind 9 is in
            // column 1 of row 1: x = 192, y = 288.
            const std::size_t x = static_cast<std::size_t>((kind % 8) * 128 + 64);
            const std::size_t y = static_cast<std::size_t>((kind / 8) * 192 + 96);
            // Rows are 1024 pixels of four bytes, so kind 9 is read at (288 × 1024 + 192) × 4 =
            // 1,180,416. The fourth byte is not compared.
            const unsigned char* p = image.pixels + (y * 1024 + x) * 4;
            colours.push_back({p[0], p[1], p[2]});
        }
        return colours;
    }

    std::string root;
    std::vector<unsigned char> mask;
    PictureReport report;
    char* text = nullptr;
    std::size_t size = 0;
    TextureImage image;
    // The fixed seed gives the direct tests the same choices on each run, so that a failure can be
    // repeated.
    std::mt19937 random{7};
    std::atomic<bool> stop{false};
};

// Six steps a channel leave room for what JPEG and scaling do to a plain colour.
bool near(const FixtureRgb& a, const FixtureRgb& b) {
    return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6;
}

TEST_F(PictureChoice, FewerGoodPicturesThanCellsRepeatAndTheBadOnesAreNamed) {
    const std::vector<std::string> files = {plain("green.jpg", kGreen, false), junk("words.jpg"),
                                            plain("blue.png", kBlue, true), junk("more-words.png")};
    ASSERT_TRUE(makePictureAtlas(files, mask, 1, &random, stop, &report, &image));
    int green = 0;
    int blue = 0;
    for (const FixtureRgb& c : cellColours()) {
        if (near(c, kGreen)) ++green;
        if (near(c, kBlue)) ++blue;
    }
    // Two good pictures share 16 cells evenly. A cell left empty or filled with a bad picture
    // would be in neither count and bring one of them below 8.
    EXPECT_EQ(green, 8);
    EXPECT_EQ(blue, 8);
    const std::string lines = written(report.stream, text, size);
    EXPECT_NE(lines.find(root + "/words.jpg: not a JPEG, PNG, WebP, HEIC or AVIF picture\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(root + "/more-words.png: not a JPEG, PNG, WebP, HEIC or AVIF picture\n"),
              std::string::npos)
        << lines;
}

// A picture whose pixels do not fit in the memory there is (allocations from 3 MB on fail; it
// needs 3.6 MB) is skipped with a line that says so, and the others make the atlas.
TEST_F(PictureChoice, APictureThatFindsNoMemoryIsSkippedSayingSoAndTheOthersAreShown) {
    const FixtureRgb all[4] = {kBlue, kBlue, kBlue, kBlue};
    const std::string large = root + "/large.png";
    ASSERT_TRUE(
        writeFixtureFile(large, encodeFixturePng(quadrantPixels(1200, 1000, all), 1200, 1000)));
    // Both pictures are written before allocations are refused, because making the large one takes
    // 3.6 MB as well.
    const std::vector<std::string> files = {plain("green.jpg", kGreen, false), large};
    {
        // 3u << 20 is 3,145,728 bytes: less than the large picture's 1200 × 1000 × 3 = 3,600,000,
        // far more than the green one's 240 × 320 × 3 = 230,400. The block keeps the refusals away
        // from the checks that follow.
        const RefusedAllocations refused(3u << 20);
        ASSERT_TRUE(makePictureAtlas(files, mask, 1, &random, stop, &report, &image));
    }
    for (const FixtureRgb& c : cellColours()) EXPECT_TRUE(near(c, kGreen));
    EXPECT_EQ(written(report.stream, text, size),
              "vorlane: skipping " + root +
                  "/large.png: not enough memory for the picture (1200 \u00d7 1000)\n");
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. That question has its own
// nested #if because a compiler without __has_feature could not parse it.
#define VORLANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLANE_ADDRESS_SANITIZER 1
#endif
#endif

// Under a tight limit of the address space (ulimit -v) a new thread's stack may find no room,
// and std::thread reports that by throwing: the loader must then say so in one line and leave
// the carried pictures, not end the process. The test runs itself again as a fresh process
// (one whose earlier threads left no stacks behind for a new one to reuse), which limits its
// address space to 4 MB above what it uses, less than a thread's stack, and starts the loader,
// its lines going to descriptor 3.
TEST_F(PictureChoice, WithoutRoomForItsThreadTheLoaderSaysSoAndLeavesTheCarriedPictures) {
#ifdef VORLANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any such limit";
#else
    const char* const kTightChild = "VORLANE_TEST_TIGHT_ADDRESS_SPACE";
    // Parent and child each run SetUp and have a root of their own, so the child needs this
    // picture in its folder too.
    plain("green.jpg", kGreen, false);
    // The child's part. Each way out is an _exit whose number tells the parent what happened: 0
    // the loader refused, 1 it started after all, 2 to 4 the preparation failed; 5, further down,
    // means that exec failed.
    if (std::getenv(kTightChild) != nullptr) {
        PictureLoaderSettings settings;
        settings.folder = root;
        settings.messages = fdopen(3, "w");
        if (settings.messages == nullptr) _exit(2);
        // Unbuffered, because _exit does not flush stdio and the line would be lost with the
        // process.
        setvbuf(settings.messages, nullptr, _IONBF, 0);
        long pages = 0;
        // The first number in statm is the process's whole address space in pages, the quantity
        // RLIMIT_AS limits. With 3000 pages of 4096 bytes the limit becomes 12,288,000 + 4,194,304
        // = 16,482,304.
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
        std::fclose(statm);
        const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit = {used + (4u << 20), used + (4u << 20)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
        const bool refused = startPictureLoader(settings) == nullptr;
        // _exit skips TearDown, so the child removes its own folder here.
        removeFixtureFolder(root);
        _exit(refused ? 0 : 1);
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A descriptor made by dup2 stays open across exec, which is how the new process finds the
        // pipe at 3.
        dup2(ends[1], 3);
        const int quiet = open("/dev/null", O_WRONLY);
        // Keeps the child's own test output out of the parent's; its errors still show.
        dup2(quiet, 1);
        // Has to be set before exec: without it the new process would take the parent's path and
        // start a child in turn.
        setenv(kTightChild, "1", 1);
        execl("/proc/self/exe", "picture_test",
              "--gtest_filter=PictureChoice.WithoutRoomForItsThread*", static_cast<char*>(nullptr));
        _exit(5);
    }
    // The parent's copy of the writing end must go, or the read loop would never see the end of
    // the pipe.
    close(ends[1]);
    std::string said;
    char buffer[512];
    ssize_t got = 0;
    // Reads to the end before waiting for the child, so that the child can never be stuck on a
    // full pipe while the parent waits for its exit.
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exception from std::thread that nobody caught would end the child by a signal, which is
    // told apart here from an exit with a wrong number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; said: " << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_EQ(said,
              "vorlane: cannot start loading the pictures (Resource temporarily unavailable): "
              "showing the carried ones\n");
#endif
}

TEST_F(PictureChoice, SixteenDifferentPicturesWhenThereAreMore) {
    std::vector<std::string> files;
    std::vector<FixtureRgb> colours;
    for (int i = 0; i < 20; ++i) {
        // Neighbours differ by 12 in red and in blue, twice near's tolerance, so a cell points to
        // one picture. For i = 19 the values are 228 and 22, still within a byte.
        const FixtureRgb colour = {static_cast<unsigned char>(12 * i), 128,
                                   static_cast<unsigned char>(250 - 12 * i)};
        colours.push_back(colour);
        files.push_back(plain("p" + std::to_string(i) + ".png", colour, true));
    }
    ASSERT_TRUE(makePictureAtlas(files, mask, 1, &random, stop, &report, &image));
    std::set<int> used;
    for (const FixtureRgb& c : cellColours()) {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            if (near(c, colours[i])) used.insert(static_cast<int>(i));
        }
    }
    // Sixteen different indices in sixteen cells: no picture is repeated while unused ones remain.
    EXPECT_EQ(used.size(), 16u);
}

TEST_F(PictureChoice, NoUsablePictureLeavesNoImage) {
    // One file can be read but not decoded, the other cannot be opened. Both must leave the image
    // untouched, as must the empty list below.
    const std::vector<std::string> files = {junk("a.jpg"), root + "/missing.png"};
    EXPECT_FALSE(makePictureAtlas(files, mask, 1, &random, stop, &report, &image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_FALSE(makePictureAtlas({}, mask, 1, &random, stop, &report, &image));
    EXPECT_EQ(image.pixels, nullptr);
}

TEST_F(PictureChoice, TheLoaderHandsItsFirstAtlasToTheSceneForTheNextFrame) {
    plain("green.jpg", kGreen, false);
    mkdir((root + "/sub").c_str(), 0755);
    plain("sub/blue.png", kBlue, true);
    junk("words.jpg");
    PictureLoaderSettings settings;
    settings.folder = root;
    // With 0 there is no further change after the first atlas, so the bad file is reported just
    // once.
    settings.changeMinutes = 0;
    settings.messages = report.stream;
    CerealScene scene(nullptr);
    PictureLoader* loader = startPictureLoader(settings);
    ASSERT_NE(loader, nullptr);
    waitForAtlas(loader, scene);
    // Stopped before the assertion, which would leave the test at once while the worker still
    // wrote to a stream that TearDown closes. It also makes the text below complete.
    stopPictureLoader(loader);
    ASSERT_TRUE(scene.waitingAtlas) << "no atlas within half a minute";
    EXPECT_TRUE(scene.waitingAtlasAtOnce);
    EXPECT_EQ(scene.waitingAtlas->width, kPictureAtlasWidth);
    EXPECT_EQ(scene.waitingAtlas->bits, 32);
    EXPECT_EQ(
        written(report.stream, text, size),
        "vorlane: skipping " + root + "/words.jpg: not a JPEG, PNG, WebP, HEIC or AVIF picture\n");
}

TEST_F(PictureChoice, TheLoaderSaysOnceWhenNothingInTheFolderIsUsable) {
    junk("words.jpg");
    LoaderLines lines;
    ASSERT_TRUE(lines.open());
    PictureLoaderSettings settings;
    settings.folder = root;
    settings.changeMinutes = 0;
    settings.messages = lines.stream;
    PictureLoader* loader = startPictureLoader(settings);
    ASSERT_NE(loader, nullptr);
    const std::string expected = "vorlane: skipping " + root +
                                 "/words.jpg: not a JPEG, PNG, WebP, HEIC or AVIF picture\n"
                                 "vorlane: no usable pictures in " +
                                 root + ": showing the carried ones\n";
    std::string said = lines.read(expected.size(), 30000);
    // Once it has said so, the worker waits for the next change, which never comes: a stop
    // must not make it say anything more.
    stopPictureLoader(loader);
    lines.closeStream();
    // Asking for one byte more than expected lets any extra output show up in the comparison.
    said += lines.read(expected.size() + 1, 0);
    EXPECT_EQ(said, expected);
}

// A folder that is none, or is not there, is one problem, said in one line.
TEST_F(PictureChoice, AFolderThatIsNoFolderIsSaidInOneLine) {
    const std::string fifo = root + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = plain("green.jpg", kGreen, false);
    struct Case {
        std::string folder;
        const char* why;
    };
    // Opening the pipe could wait for a writer for ever and /dev/zero never ends, so both would
    // hang a loader that tried to read them. Each case must give a single line with the reason in
    // brackets, not a skipped file followed by a summary.
    const Case cases[] = {
        {fifo, "not a folder"},
        {"/dev/zero", "not a folder"},
        {file, "not a folder"},
        {root + "/missing", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        LoaderLines lines;
        ASSERT_TRUE(lines.open());
        PictureLoaderSettings settings;
        settings.folder = c.folder;
        settings.changeMinutes = 0;
        settings.messages = lines.stream;
        PictureLoader* loader = startPictureLoader(settings);
        ASSERT_NE(loader, nullptr);
        const std::string expected = "vorlane: no usable pictures in " + c.folder + " (" + c.why +
                                     "): showing the carried ones\n";
        std::string said = lines.read(expected.size(), 30000);
        stopPictureLoader(loader);
        lines.closeStream();
        said += lines.read(expected.size() + 1, 0);
        EXPECT_EQ(said, expected);
    }
}

// The worker's lines, as they come, from a pipe it writes into.
TEST_F(PictureChoice, AFolderThatGoesAwayLeavesThePicturesShownAndThatIsSaidOnce) {
    ASSERT_EQ(mkdir((root + "/pictures").c_str(), 0755), 0);
    plain("pictures/green.jpg", kGreen, false);
    LoaderLines lines;
    ASSERT_TRUE(lines.open());
    PictureLoaderSettings settings;
    settings.folder = root + "/pictures";
    settings.changeMinutes = 1;
    // A minute of 50 ms makes the pictures due for a change about twenty times a second.
    settings.minute = std::chrono::milliseconds(50);
    settings.messages = lines.stream;
    CerealScene scene(nullptr);
    PictureLoader* loader = startPictureLoader(settings);
    ASSERT_NE(loader, nullptr);
    // The folder may go only after an atlas has arrived. Before that there would be no pictures to
    // keep, and the line would speak of the carried ones.
    waitForAtlas(loader, scene);
    ASSERT_TRUE(scene.waitingAtlas) << "no atlas within half a minute";
    removeFixtureFolder(settings.folder);
    // One problem, one line.
    const std::string expected = "vorlane: no usable pictures in " + settings.folder +
                                 " (No such file or directory) now: keeping the pictures shown\n";
    std::string said = lines.read(expected.size(), 30000);
    // Many more changes come and go in the next half second: they say nothing more.
    said += lines.read(expected.size() + 1, 500);
    stopPictureLoader(loader);
    EXPECT_EQ(said, expected);
}

TEST_F(PictureChoice, AFeedIsSaidToBeUnsupportedInOneLine) {
    LoaderLines lines;
    ASSERT_TRUE(lines.open());
    PictureLoaderSettings settings;
    // The line break and the escape sequence test that the address is made printable like a file
    // name, and so stays on one line.
    settings.folder = "https://example.org/photos.rss\n\033[2J";
    settings.messages = lines.stream;
    PictureLoader* loader = startPictureLoader(settings);
    // A feed still yields a loader, which has to be stopped like any other.
    ASSERT_NE(loader, nullptr);
    const std::string expected =
        "vorlane: https://example.org/photos.rss\\n\\033[2J is a feed, and feeds are not "
        "supported: showing the carried pictures\n";
    std::string said = lines.read(expected.size(), 30000);
    stopPictureLoader(loader);
    said += lines.read(expected.size() + 1, 0);
    EXPECT_EQ(said, expected);
}

TEST_F(PictureChoice, AStopWhileLoadingEndsTheWorkerWithoutTalking) {
    // Sixteen pictures give the worker enough to do that the stop is likely to reach it in the
    // middle. Wherever it lands, an interrupted load must not be reported as a folder without
    // usable pictures.
    for (int i = 0; i < 16; ++i) plain("p" + std::to_string(i) + ".jpg", kGreen, false);
    PictureLoaderSettings settings;
    settings.folder = root;
    settings.messages = report.stream;
    PictureLoader* loader = startPictureLoader(settings);
    ASSERT_NE(loader, nullptr);
    stopPictureLoader(loader);
    EXPECT_EQ(written(report.stream, text, size), "");
}

}  // namespace
