#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"

class CerealScene;

// The user's pictures for the cards, loaded off the drawing thread: a worker lists the folder,
// decodes a random choice of sixteen into an atlas image and, every so often, a new choice.
// The worker only decodes; the drawing thread hands what is ready to the scene, which uploads
// it there.
struct PictureLoaderSettings {
    std::string folder;
    long changeMinutes = 10;  // a new choice this often; 0 loads once
    // How long one of those minutes lasts: a test of the changes need not wait minutes.
    std::chrono::milliseconds minute{60000};
    std::FILE* messages = stderr;
    const char* program = "vorlane";  // what the messages start with
    int atlasScale = 1;               // the cells' size, from pictureAtlasScaleFor
    // The desktop mode, instead of a folder: pictures of the screens, cut into the cells. Where
    // a fresh picture can be had without showing the saver, takeScreens takes one (into
    // screens, or false with a one-line problem; giving up soon once stop is set), for the first
    // atlas and at each change; without it the first picture stays.
    std::vector<DecodedPicture> screens;
    std::function<bool(const std::atomic<bool>& stop, std::vector<DecodedPicture>* screens,
                       std::string* problem)>
        takeScreens;
};

struct PictureLoader;

// Starts the worker and returns at once; null (the carried pictures stay) without a folder or
// pictures of the screens.
PictureLoader* startPictureLoader(const PictureLoaderSettings& settings);

// Each frame, on the drawing thread: an atlas that has become ready goes to the scene, the
// first to be shown at the next frame, later ones from the start of a segment. Does nothing for
// a null loader.
void passReadyPictures(PictureLoader* loader, CerealScene* scene);

// Stops the worker (it stops between two files, so within a fraction of a second), waits for
// it and frees everything; null is fine.
void stopPictureLoader(PictureLoader* loader);
