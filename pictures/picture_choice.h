#pragma once

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "pictures/picture_report.h"
#include "scene/texture_image.h"

// The most files a load lists: enough for any picture folder, few enough that a huge one
// does not hold up the first choice.
constexpr std::size_t kMostPictureFiles = 10000;
// The largest file a load reads; bigger ones are refused unread.
constexpr std::size_t kLargestPictureFile = 64u << 20;

// Fills image with an atlas of the user's pictures at scale (see pictureAtlasScaleFor): files
// in a random order, decoded one by one until sixteen could be used (fewer: they repeat), each
// into its cell with mask's soft edge. A file that cannot be used is reported and passed over.
// False, with image left empty, when none could be used or stop was set.
bool makePictureAtlas(const std::vector<std::string>& files, const std::vector<unsigned char>& mask,
                      int scale, std::mt19937* random, const std::atomic<bool>& stop,
                      PictureReport* report, TextureImage* image);
