#pragma once

#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "scene/texture_image.h"

// The largest screen, either way, whose picture the desktop mode takes: 8192 × 8192 RGB is
// 192 MB, and no screen the saver covers comes near it.
constexpr int kLargestScreenSide = 8192;

// The desktop mode's cards: pictures of the screens the saver covers (one a monitor or output,
// RGB, upright), cut into one region for each cell of the user-picture atlas.

// A part of screen number screen, in its pixels, with the cell's shape.
struct ScreenRegion {
    int screen = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// One region for each cell (fewer when no screen has a pixel). The cells are shared out over
// the screens by their areas, each screen getting at least one while there are cells to go
// round; a screen's regions lie on a grid of its own, each widened to the cell's shape round
// its grid square, so that together they cover every pixel of the screen.
std::vector<ScreenRegion> desktopRegions(const std::vector<ScreenSize>& screens);

// Fills image with an atlas of scale (see pictureAtlasScaleFor) whose cells show the screens'
// regions, with mask's soft edges.
// False, with image left empty and problem saying why, when there is nothing to show or the
// atlas cannot be allocated.
bool makeDesktopAtlas(const std::vector<DecodedPicture>& screens,
                      const std::vector<unsigned char>& mask, int scale, TextureImage* image,
                      std::string* problem);
