#include "pictures/picture_loader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "pictures/desktop_atlas.h"
#include "pictures/picture_atlas.h"
#include "pictures/picture_choice.h"
#include "pictures/picture_files.h"
#include "pictures/picture_report.h"
#include "pictures/xscreensaver_preferences.h"
#include "scene/cereal_scene.h"

struct PictureLoader {
    PictureLoaderSettings settings;
    std::thread worker;
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> stopping{false};
    std::unique_ptr<TextureImage> ready;  // under lock
    bool handedOverOnce = false;          // drawing thread only
};

namespace {

void freeImage(std::unique_ptr<TextureImage>& image) {
    if (image) delete[] image->pixels;
    image.reset();
}

// A new choice from the folder. Once the user's pictures are on the cards, a folder that has
// gone or holds nothing usable any more leaves them there, and the lines say so.
std::unique_ptr<TextureImage> loadOnce(PictureLoader* loader,
                                       const std::vector<unsigned char>& mask, std::mt19937* random,
                                       PictureReport* report, bool* shownOnce) {
    // A folder that is none (a file, a FIFO, a device) or cannot be read is one problem, said
    // in one line.
    std::string folderProblem;
    if (!canListFolder(loader->settings.folder, &folderProblem)) {
        if (*shownOnce) {
            reportKeptPictures(report, loader->settings.folder, folderProblem);
        } else {
            reportNoneUsable(report, loader->settings.folder, folderProblem);
        }
        return nullptr;
    }
    const std::vector<std::string> files =
        listPictureFiles(loader->settings.folder, kMostPictureFiles, loader->stopping, report);
    std::unique_ptr<TextureImage> image(new (std::nothrow) TextureImage());
    if (!image) return nullptr;
    const bool made = makePictureAtlas(files, mask, loader->settings.atlasScale, random,
                                       loader->stopping, report, image.get());
    if (loader->stopping.load()) return nullptr;
    reportUnnamedCount(report);
    if (!made) {
        if (*shownOnce) {
            reportKeptPictures(report, loader->settings.folder);
        } else {
            reportNoneUsable(report, loader->settings.folder);
        }
        return nullptr;
    }
    clearKept(report);
    *shownOnce = true;
    return image;
}

bool isDesktopMode(const PictureLoaderSettings& settings) {
    return !settings.screens.empty() || settings.takeScreens;
}

// The atlas cut from the screens, taken afresh where that can be done; a picture that cannot be
// had is said once and changes nothing.
std::unique_ptr<TextureImage> loadDesktopOnce(PictureLoader* loader,
                                              const std::vector<unsigned char>& mask,
                                              bool* problemSaid, bool* shownOnce) {
    PictureLoaderSettings& settings = loader->settings;
    std::string problem;
    if (settings.takeScreens &&
        !settings.takeScreens(loader->stopping, &settings.screens, &problem)) {
        settings.screens.clear();
    }
    std::unique_ptr<TextureImage> image(new (std::nothrow) TextureImage());
    if (!image || loader->stopping.load()) return nullptr;
    if (!settings.screens.empty() &&
        makeDesktopAtlas(settings.screens, mask, settings.atlasScale, image.get(), &problem)) {
        // Pictures of the desktop are kept no longer than it takes to cut them.
        settings.screens.clear();
        settings.screens.shrink_to_fit();
        *shownOnce = true;
        return image;
    }
    if (!*problemSaid) {
        std::fprintf(settings.messages, "%s: no %spicture of the desktop: %s; %s\n",
                     settings.program, *shownOnce ? "new " : "", problem.c_str(),
                     *shownOnce ? "keeping the one shown" : "showing the carried pictures");
        *problemSaid = true;
    }
    return nullptr;
}

// One choice of pictures, from the folder or the screens. The large buffers on the way are
// allocated without throwing and a picture they do not fit is skipped with a line; should a
// small allocation fail all the same (a path, a list), this is the worker's one boundary: the
// choice is given up with one line, the pictures shown stay, and the next change tries again.
// Without it the exception would end the whole process.
std::unique_ptr<TextureImage> loadChoice(PictureLoader* loader,
                                         const std::vector<unsigned char>& mask,
                                         std::mt19937* random, PictureReport* report, bool desktop,
                                         bool* desktopProblemSaid, bool* desktopShown,
                                         bool* folderShown) noexcept {
    try {
        return desktop ? loadDesktopOnce(loader, mask, desktopProblemSaid, desktopShown)
                       : loadOnce(loader, mask, random, report, folderShown);
    } catch (const std::bad_alloc&) {
        std::fprintf(loader->settings.messages,
                     "%s: not enough memory for a new choice of pictures; keeping what is "
                     "shown\n",
                     loader->settings.program);
    }
    return nullptr;
}

// A decoded photograph takes megabytes, a file's bytes about as many. glibc would put such
// blocks on this thread's heap once one of them has been freed (its mmap threshold follows the
// largest block freed), and the heap keeps what it held at its top, which malloc_trim leaves to
// a thread's heap: 8 to 21 MiB at 4K, for as long as the saver runs. With a fixed threshold
// every such block is mapped for itself and goes back to the system when freed.
void mapLargeBlocksAlone() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void runWorker(PictureLoader* loader) {
    PictureReport report;
    report.stream = loader->settings.messages;
    report.program = loader->settings.program;
    std::vector<unsigned char> mask;
    std::string problem;
    if (!decodeCarriedMask(&mask, &problem)) {
        std::fprintf(report.stream, "%s: %s: showing the carried pictures\n", report.program,
                     problem.c_str());
        return;
    }
    if (!isDesktopMode(loader->settings) && isFeedAddress(loader->settings.folder)) {
        reportFeed(&report, loader->settings.folder);
        return;
    }
    std::mt19937 random(std::random_device{}());
    const auto interval = loader->settings.minute * loader->settings.changeMinutes;
    const bool desktop = isDesktopMode(loader->settings);
    // A desktop picture that cannot be taken afresh is shown once and kept.
    const bool changes = loader->settings.changeMinutes != 0 &&
                         (!desktop || static_cast<bool>(loader->settings.takeScreens));
    bool desktopProblemSaid = false;
    bool desktopShown = false;
    bool folderShown = false;
    while (!loader->stopping.load()) {
        std::unique_ptr<TextureImage> image =
            loadChoice(loader, mask, &random, &report, desktop, &desktopProblemSaid, &desktopShown,
                       &folderShown);
        std::unique_lock<std::mutex> held(loader->lock);
        // One waiting atlas at most: a newer choice replaces one the scene has not taken.
        if (image) {
            freeImage(loader->ready);
            loader->ready = std::move(image);
        }
        const auto stopped = [loader] { return loader->stopping.load(); };
        if (!changes) {
            loader->wake.wait(held, stopped);
        } else {
            loader->wake.wait_for(held, interval, stopped);
        }
    }
}

}  // namespace

PictureLoader* startPictureLoader(const PictureLoaderSettings& settings) {
    if (settings.folder.empty() && !isDesktopMode(settings)) return nullptr;
    auto* loader = new (std::nothrow) PictureLoader();
    if (loader == nullptr) return nullptr;
    loader->settings = settings;
    mapLargeBlocksAlone();
    // A thread needs its stack: under a tight memory limit there may be no room for one, and
    // std::thread says so only by throwing. The saver then goes on with the carried pictures.
    try {
        loader->worker = std::thread(runWorker, loader);
    } catch (const std::system_error& error) {
        std::fprintf(settings.messages,
                     "%s: cannot start loading the pictures (%s): showing the "
                     "carried ones\n",
                     settings.program, error.code().message().c_str());
        delete loader;
        return nullptr;
    }
    return loader;
}

void passReadyPictures(PictureLoader* loader, CerealScene* scene) {
    if (loader == nullptr || scene == nullptr) return;
    std::unique_ptr<TextureImage> image;
    {
        // Never waits on the worker's decoding: it holds the lock only to hand over.
        std::unique_lock<std::mutex> held(loader->lock, std::try_to_lock);
        if (!held.owns_lock() || !loader->ready) return;
        image = std::move(loader->ready);
    }
    scene->offerAtlas(std::move(image), !loader->handedOverOnce);
    loader->handedOverOnce = true;
}

void stopPictureLoader(PictureLoader* loader) {
    if (loader == nullptr) return;
    {
        std::lock_guard<std::mutex> held(loader->lock);
        loader->stopping.store(true);
    }
    loader->wake.notify_all();
    if (loader->worker.joinable()) loader->worker.join();
    freeImage(loader->ready);
    delete loader;
}
