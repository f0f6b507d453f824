#include <libheif/heif.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "pictures/sample_buffer.h"

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Whether a box of one of the given types lies within [at, end) or in the boxes it holds that
// hold further boxes (meta, iprp, ipco): the item properties where HEIF keeps irot and imir.
bool holdsTransformBox(const unsigned char* data, std::size_t at, std::size_t end, int depth) {
    while (depth < 4 && end - at >= 8 && at < end) {
        std::size_t size = bigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        std::size_t header = 8;
        if (size == 1) {
            if (end - at < 16) return false;
            const std::uint64_t large = static_cast<std::uint64_t>(bigEndian32(data + at + 8))
                                            << 32 |
                                        bigEndian32(data + at + 12);
            if (large > end - at) return false;
            size = static_cast<std::size_t>(large);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || size > end - at) return false;
        if (std::memcmp(type, "irot", 4) == 0 || std::memcmp(type, "imir", 4) == 0) return true;
        const bool meta = std::memcmp(type, "meta", 4) == 0;  // a full box: 4 more bytes
        if (meta || std::memcmp(type, "iprp", 4) == 0 || std::memcmp(type, "ipco", 4) == 0) {
            const std::size_t inner = at + header + (meta ? 4 : 0);
            if (inner <= at + size && holdsTransformBox(data, inner, at + size, depth + 1)) {
                return true;
            }
        }
        at += size;
    }
    return false;
}

// The orientation that the primary image's Exif block records. HEIF's Exif item starts with
// the offset of the TIFF header from its fifth byte.
int exifOrientationOf(const heif_image_handle* handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return 1;
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size < 4 || size > (1u << 20)) return 1;
    std::vector<unsigned char> block(size);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return 1;
    const std::size_t tiff = 4 + static_cast<std::size_t>(bigEndian32(block.data()));
    if (tiff >= size) return 1;
    std::vector<unsigned char> segment = {'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), block.begin() + static_cast<long>(tiff), block.end());
    return exifOrientation(segment.data(), segment.size());
}

// "AVIF" for AV1 pictures, "HEIF" for the rest (HEIC), as the file's brand says.
const char* kindOf(const unsigned char* data, std::size_t size) {
    const int checked = static_cast<int>(size < 4096 ? size : 4096);
    const char* type = heif_get_file_mime_type(data, checked);
    return type != nullptr && std::strncmp(type, "image/avif", 10) == 0 ? "AVIF" : "HEIF";
}

// Of a picture of width × height whose decode failed: whether memory ran out. libheif reports
// that as such only in part; a failed plane allocation comes back from the colour conversion
// ("Unsupported color conversion") or from the decoder plugin as if the file were at fault. For
// the plugin's errors, what a decode of this size needs at once (its planes, the RGB conversion
// and the copy) is asked of the system now: where even that fails, memory was the cause.
bool memoryRanOut(const heif_error& error, int width, int height) {
    if (error.subcode == heif_suberror_Security_limit_exceeded) return false;
    // The conversion asked for, to interleaved 8-bit RGB, is one libheif has for every picture
    // it decodes: an "unsupported" one is a plane it could not allocate.
    if (error.code == heif_error_Memory_allocation_error ||
        error.subcode == heif_suberror_Unsupported_color_conversion) {
        return true;
    }
    const double needed = 8.0 * width * height;
    if (needed > static_cast<double>(SIZE_MAX / 2)) return true;
    void* room = std::malloc(static_cast<std::size_t>(needed));
    if (room == nullptr) return true;
    std::free(room);
    return false;
}

void setProblem(std::string* problem, const std::string& what, const heif_error& error) {
    // libheif checks the sizes a file states against its bounds as it reads them.
    problem->assign(error.subcode == heif_suberror_Security_limit_exceeded ? "too large" : what);
    if (error.message != nullptr && error.message[0] != '\0') {
        problem->append(": ");
        problem->append(error.message);
    }
    // The library's messages are one line; should one not be, it still shows as one.
    for (char& c : *problem) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!problem->empty() && problem->back() == ' ') problem->pop_back();
}

}  // namespace

bool decodeHeifPicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                       DecodedPicture* out, std::string* problem) {
    const std::string kind = kindOf(data, size);
    heif_context* context = heif_context_alloc();
    if (context == nullptr) {
        problem->assign("not enough memory for the " + kind + " decoder");
        return false;
    }
    // Below libheif's own bound of 32768 × 32768: any grid or tile larger than a large photo.
    heif_context_set_maximum_image_size_limit(context, 16384);
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = nullptr;
    bool decoded = false;
    heif_error error = heif_context_read_from_memory_without_copy(context, data, size, nullptr);
    // libheif files a size beyond its bounds under memory too, with a subcode that says so.
    if (error.code == heif_error_Memory_allocation_error &&
        error.subcode != heif_suberror_Security_limit_exceeded) {
        problem->assign("not enough memory to read the " + kind + " picture");
    } else if (error.code != heif_error_Ok) {
        setProblem(problem, "damaged " + kind + " picture", error);
    } else if ((error = heif_context_get_primary_image_handle(context, &handle)).code !=
               heif_error_Ok) {
        setProblem(problem, kind + " file without a picture", error);
    } else {
        // The size the file states (its ispe, after its turns), before any pixel is decoded.
        const int width = heif_image_handle_get_width(handle);
        const int height = heif_image_handle_get_height(handle);
        if (width <= 0 || height <= 0 ||
            static_cast<double>(width) * height > static_cast<double>(limits.maxPixels)) {
            char message[96];
            std::snprintf(message, sizeof message, "too large (%d x %d pixels)", width, height);
            problem->assign(message);
        } else if ((options = heif_decoding_options_alloc()) == nullptr) {
            problem->assign(notEnoughMemoryFor(width, height));
        } else {
            options->convert_hdr_to_8bit = 1;
            const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
            error = heif_decode_image(
                handle, &image, heif_colorspace_RGB,
                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
            if ((error.code != heif_error_Ok || image == nullptr) &&
                memoryRanOut(error, width, height)) {
                problem->assign(notEnoughMemoryFor(width, height));
            } else if (error.code != heif_error_Ok || image == nullptr) {
                setProblem(problem, "damaged " + kind + " picture", error);
            } else {
                int stride = 0;
                const std::uint8_t* rows =
                    heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
                const int shownWidth = heif_image_get_width(image, heif_channel_interleaved);
                int shownHeight = heif_image_get_height(image, heif_channel_interleaved);
                const int channels = alpha ? 4 : 3;
                if (rows != nullptr && shownWidth > 0 && shownHeight > 0 &&
                    stride >= shownWidth * channels &&
                    static_cast<double>(shownWidth) * shownHeight <=
                        static_cast<double>(limits.maxPixels)) {
                    out->width = shownWidth;
                    out->height = shownHeight;
                    out->components = 3;
                    if (!allocateSamples(&out->samples, static_cast<std::size_t>(shownWidth) *
                                                            static_cast<std::size_t>(shownHeight) *
                                                            3)) {
                        problem->assign(notEnoughMemoryFor(shownWidth, shownHeight));
                        shownHeight = 0;
                    }
                    for (int y = 0; y < shownHeight; ++y) {
                        const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
                        unsigned char* into =
                            out->samples.data() +
                            static_cast<std::size_t>(y) * static_cast<std::size_t>(shownWidth) * 3;
                        for (int x = 0; x < shownWidth; ++x) {
                            const unsigned a = alpha ? row[channels * x + 3] : 255u;
                            for (int c = 0; c < 3; ++c) {
                                into[3 * x + c] = static_cast<unsigned char>(
                                    (row[channels * x + c] * a + 127u) / 255u);
                            }
                        }
                    }
                    // libheif has applied irot and imir; an Exif orientation beside them
                    // tells the same turn again and is not applied a second time.
                    out->orientation =
                        holdsTransformBox(data, 0, size, 0) ? 1 : exifOrientationOf(handle);
                    decoded = shownHeight > 0;
                } else {
                    problem->assign("damaged " + kind + " picture");
                }
            }
        }
    }
    if (image != nullptr) heif_image_release(image);
    if (options != nullptr) heif_decoding_options_free(options);
    if (handle != nullptr) heif_image_handle_release(handle);
    heif_context_free(context);
    return decoded;
}
