/*
 * Turns WebP bytes into packed RGB rows over black, or into a short message saying why it could
 * not. The header is read first and its size held to the pixel limit; then an animation goes
 * through the demuxer to its first composed canvas, a still with alpha through a temporary RGBA
 * buffer, and an opaque still straight into the output's samples. The first two paths end in
 * overBlack. Whichever path fails, the output's samples and size are reset at the end, so the
 * helpers may leave them half filled.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "pictures/sample_buffer.h"

namespace {

// RGBA rows, straight alpha, to RGB over black, as a PNG with transparency shows; false when
// the RGB samples cannot be allocated.
bool overBlack(const unsigned char* rgba, std::size_t pixels, DecodedPicture* out) {
    if (!allocateSamples(&out->samples, pixels * 3)) return false;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned alpha = rgba[4 * i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Adding 127 before the division rounds to the nearest value: 200 at alpha 128 gives
            // (25600 + 127) / 255 = 100. Alpha 255 leaves a channel as it is and alpha 0 makes it
            // black.
            out->samples[3 * i + c] =
                static_cast<unsigned char>((rgba[4 * i + c] * alpha + 127u) / 255u);
        }
    }
    return true;
}

// An animation's first frame as the animation shows it: its canvas after the first frame's
// blend, which the demuxer's decoder composes.
bool decodeFirstFrame(const unsigned char* data, std::size_t size, DecodedPicture* out,
                      std::string* problem) {
    WebPAnimDecoderOptions options;
    // This fails when the demux library's ABI does not match the header compiled against, so it
    // says nothing about the picture.
    if (!WebPAnimDecoderOptionsInit(&options)) {
        problem->assign("WebP animation decoder unavailable");
        return false;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // WebPData only points at the bytes, so data must stay valid until the decoder is deleted.
    const WebPData whole = {data, size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&whole, &options);
    if (decoder == nullptr) {
        problem->assign("damaged WebP animation");
        return false;
    }
    WebPAnimInfo info;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    bool decoded = WebPAnimDecoderGetInfo(decoder, &info) != 0 &&
                   WebPAnimDecoderGetNext(decoder, &canvas, &timestamp) != 0 && canvas != nullptr;
    if (decoded) {
        out->width = static_cast<int>(info.canvas_width);
        out->height = static_cast<int>(info.canvas_height);
        // The canvas belongs to the decoder, so it is converted here, before WebPAnimDecoderDelete
        // frees it.
        decoded = overBlack(canvas,
                            static_cast<std::size_t>(info.canvas_width) *
                                static_cast<std::size_t>(info.canvas_height),
                            out);
        if (!decoded) problem->assign(notEnoughMemoryFor(info.canvas_width, info.canvas_height));
    } else {
        problem->assign("damaged WebP animation");
    }
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

}  // namespace

bool decodeWebpPicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                       DecodedPicture* out, std::string* problem) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        problem->assign("damaged WebP picture");
        return false;
    }
    // The header alone can claim any size; an animation's canvas is the size it claims.
    if (static_cast<double>(features.width) * features.height >
        static_cast<double>(limits.maxPixels)) {
        char message[96];
        std::snprintf(message, sizeof message, "too large (%d x %d pixels)", features.width,
                      features.height);
        problem->assign(message);
        return false;
    }
    out->orientation = 1;
    out->components = 3;
    bool decoded = false;
    if (features.has_animation) {
        // decodeFirstFrame sets problem itself on each of its failures; the messages further down
        // serve only the still pictures.
        decoded = decodeFirstFrame(data, size, out, problem);
    } else {
        const std::size_t pixels =
            static_cast<std::size_t>(features.width) * static_cast<std::size_t>(features.height);
        out->width = features.width;
        out->height = features.height;
        bool allocated = false;
        if (features.has_alpha) {
            std::vector<unsigned char> rgba;
            allocated = allocateSamples(&rgba, pixels * 4);
            decoded = allocated && WebPDecodeRGBAInto(data, size, rgba.data(), rgba.size(),
                                                      features.width * 4) != nullptr;
            // overBlack fails only for want of memory, so allocated is cleared as well and the
            // message below speaks of memory, not damage.
            if (decoded) allocated = decoded = overBlack(rgba.data(), pixels, out);
        } else {
            allocated = allocateSamples(&out->samples, pixels * 3);
            decoded =
                allocated && WebPDecodeRGBInto(data, size, out->samples.data(), out->samples.size(),
                                               features.width * 3) != nullptr;
        }
        if (!allocated) {
            problem->assign(notEnoughMemoryFor(features.width, features.height));
        } else if (!decoded) {
            problem->assign("damaged or cut-short WebP picture");
        }
    }
    if (!decoded) {
        // orientation and components keep the 1 and 3 set above. The two early returns come before
        // out is touched, so they need no reset.
        out->samples.clear();
        out->samples.shrink_to_fit();
        out->width = 0;
        out->height = 0;
    }
    return decoded;
}
