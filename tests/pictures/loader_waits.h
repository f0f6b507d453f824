#pragma once

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pictures/picture_loader.h"
#include "scene/cereal_scene.h"

// What the loader's worker says, through a pipe, so that a test can wait for its lines as they
// come without reading a stream the worker may still be writing.
struct LoaderLines {
    int ends[2] = {-1, -1};
    std::FILE* stream = nullptr;
    bool open() {
        if (pipe(ends) != 0) return false;
        stream = fdopen(ends[1], "w");
        if (stream != nullptr) setvbuf(stream, nullptr, _IOLBF, 0);
        return stream != nullptr;
    }
    // What has come within limitMs, until at least count bytes or the pipe closed.
    std::string read(std::size_t count, int limitMs) {
        std::string got;
        char buffer[1024];
        pollfd ready = {ends[0], POLLIN, 0};
        while (got.size() < count && poll(&ready, 1, limitMs) > 0) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // Closes the worker's end, so that a read after it ends once everything said has come.
    void closeStream() {
        if (stream != nullptr) std::fclose(stream);
        stream = nullptr;
    }
    ~LoaderLines() {
        closeStream();
        if (ends[0] >= 0) close(ends[0]);
    }
};

// Hands what the loader has ready to the scene until an atlas waits there, half a minute at
// most.
inline void waitForAtlas(PictureLoader* loader, CerealScene& scene) {
    for (int i = 0; i < 1500 && !scene.waitingAtlas; ++i) {
        passReadyPictures(loader, &scene);
        timespec wait = {0, 20 * 1000 * 1000};
        if (!scene.waitingAtlas) nanosleep(&wait, nullptr);
    }
}
