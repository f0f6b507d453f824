/*
 * Makes the test pictures: RGB pixels in four flat quadrants go through libjpeg, libpng, libwebp
 * or libheif and come back as a vector of file bytes. What the libraries do not supply is put
 * together by hand, namely the Exif block shared by the JPEG and HEIF encoders and the tiny PNGs
 * that only claim a size. The encoders expect packed RGB, width × height × 3 bytes with the top
 * row first, as quadrantPixels returns it. The WebP and HEIF encoders report failure as an empty
 * vector, while errors in libjpeg and in the 16-bit PNG writer end the program. The last functions
 * write files and create and remove a temporary folder.
 */
#include "tests/pictures/picture_fixtures.h"

#include <ftw.h>
#include <libheif/heif.h>
#include <png.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene/jpeg.h"

// The four colours are in the order top-left, top-right, bottom-left, bottom-right.
std::vector<unsigned char> quadrantPixels(int width, int height, const FixtureRgb quadrants[4]) {
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Doubling the coordinate avoids rounding half the size. With a width of 30 the right
            // half starts at x = 15; with a width of 3 only x = 2 is on the right, so an odd
            // middle column belongs to the left.
            const FixtureRgb& c = quadrants[(y * 2 >= height ? 2 : 0) + (x * 2 >= width ? 1 : 0)];
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

namespace {

// Builds the block as a JPEG's APP1 segment holds it, without marker and length: a 6-byte
// signature, then a TIFF header and one directory, 44 bytes in all. The Exif test changes bytes at
// fixed offsets, so a change of layout here has to be carried over there.
std::vector<unsigned char> exifSegment(int orientation, bool bigEndian) {
    std::vector<unsigned char> exif = {'E', 'x', 'i', 'f', 0, 0};
    const auto put16 = [&](unsigned v) {
        if (bigEndian) {
            exif.insert(exif.end(),
                        {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v & 0xFF)});
        } else {
            exif.insert(exif.end(),
                        {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)});
        }
    };
    // The order of the halves has to follow the byte order as well: 0x12345678 is written 12 34 56
    // 78 or 78 56 34 12.
    const auto put32 = [&](unsigned v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    const unsigned char order = bigEndian ? 'M' : 'I';
    exif.push_back(order);
    exif.push_back(order);
    // TIFF's fixed number, by which a reader confirms the byte order.
    put16(42);
    // Offsets count from the byte order mark, not from the signature. The directory follows the
    // 8-byte header directly, at byte 14 of the block.
    put32(8);
    // Two entries, the orientation second, so that the reader has to walk the directory.
    put16(2);
    put16(0x010F);  // Make, ASCII, 4 bytes, inline
    put16(2);
    put32(4);
    exif.insert(exif.end(), {'V', 'L', 'N', 0});
    // Orientation, type 3 (a 16-bit short), one value. TIFF wants entries in rising order of their
    // tags, and 0x0112 comes after 0x010F.
    put16(0x0112);
    put16(3);
    put32(1);
    // A short fills the first two bytes of the four-byte value field in both byte orders. Writing
    // it with put32 would move it to the last two in a big-endian block.
    put16(static_cast<unsigned>(orientation));
    put16(0);
    // No further directory.
    put32(0);
    return exif;
}

}  // namespace

std::vector<unsigned char> encodeFixtureJpeg(const std::vector<unsigned char>& rgb, int width,
                                             int height, int orientation, bool bigEndian) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before the compressor is created, since creation itself
    // can report an error. The standard handler prints the message and exits.
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates its own and enlarges it as needed. It passes to
    // this function, which frees it below.
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; settings made before
    // this call would be overwritten.
    jpeg_set_defaults(&compressor);
    // TRUE limits the quantisation tables to baseline values, which keeps the frame header the
    // baseline one that the size-patching test helper searches for.
    jpeg_set_quality(&compressor, 95, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    // Extra markers are accepted only between the start of compression and the first row. The
    // library adds the marker and length bytes itself.
    if (orientation != 0) {
        const std::vector<unsigned char> exif = exifSegment(orientation, bigEndian);
        jpeg_write_marker(&compressor, JPEG_APP0 + 1, exif.data(),
                          static_cast<unsigned>(exif.size()));
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    while (compressor.next_scanline < compressor.image_height) {
        // The library's row type is not const, but compression only reads the row. next_scanline
        // is advanced by the library, so the loop needs no counter.
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + stride * compressor.next_scanline;
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    // Valid only after finishing, which flushes the last data and sets the final buffer and size.
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Converts RGB to four inks and stores them inverted for the two Adobe forms, as is the custom for
// such files. For (200, 30, 40) black is 55 and the inks are 0, 216, 204; inverted, the four bytes
// are 255, 39, 51, 200.
std::vector<unsigned char> encodeFixtureInkJpeg(const std::vector<unsigned char>& rgb, int width,
                                                int height, FixtureInks inks) {
    const bool adobe = inks != FixtureInks::CmykPlain;
    std::vector<unsigned char> ink;
    ink.reserve(rgb.size() / 3 * 4);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        const int k = 255 - std::max(r, std::max(g, b));
        // Takes out the share that black already covers and stretches the rest to 0 to 255. Pure
        // black has k = 255, where the divisor would be zero, so its other inks are simply 0.
        const auto part = [k](int v) { return k == 255 ? 0 : (255 - v - k) * 255 / (255 - k); };
        for (int v : {part(r), part(g), part(b), k}) {
            ink.push_back(static_cast<unsigned char>(adobe ? 255 - v : v));
        }
    }
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 4;
    compressor.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&compressor);
    // Comes after the defaults, which choose a colour space of their own, and before the marker is
    // set, because this call switches the Adobe marker on for both CMYK and YCCK. In the reverse
    // order the plain form would carry the marker.
    jpeg_set_colorspace(&compressor, inks == FixtureInks::YcckAdobe ? JCS_YCCK : JCS_CMYK);
    compressor.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_set_quality(&compressor, 95, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW row = ink.data() + stride * compressor.next_scanline;
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

namespace {

// libpng calls this many times for one file, so it appends. The vector is the pointer given to
// png_set_write_fn.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

}  // namespace

std::vector<unsigned char> encodeFixturePng16(const std::vector<unsigned char>& rgb, int width,
                                              int height, const char* colourChunk) {
    std::vector<unsigned char> bytes;
    // libpng's own error handling ends the test program, which is right for a fixture.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendToBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Made a string so that the comparisons below look at the characters and not at addresses.
    const std::string chunk = colourChunk;
    // Must be set before png_write_info, which writes the chunks that precede the pixels. At most
    // one of the two is added, and another name adds neither.
    if (chunk == "gAMA") png_set_gAMA_fixed(png, info, PNG_GAMMA_LINEAR);
    if (chunk == "sRGB") png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // Three channels of two bytes. Repeating the byte maps the full 8-bit range onto the 16-bit
    // one: 120 becomes 0x7878 = 30840, and 255 becomes 65535.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            const unsigned char v = rgb[static_cast<std::size_t>(y * width * 3 + x)];
            row[static_cast<std::size_t>(2 * x)] = v;  // big-endian v × 257
            row[static_cast<std::size_t>(2 * x + 1)] = v;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::vector<unsigned char> encodeFixtureWebp(const std::vector<unsigned char>& rgb, int width,
                                             int height, FixtureWebp kind) {
    std::vector<unsigned char> rgba;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        // The pixel's number modulo the width is its column. The test below splits at the same
        // column as quadrantPixels, so the transparent area covers exactly the two left quadrants.
        const int x = static_cast<int>(i / 3) % width;
        const bool clear = kind == FixtureWebp::LosslessHalfTransparent && x * 2 < width;
        rgba.insert(rgba.end(),
                    {rgb[i], rgb[i + 1], rgb[i + 2], static_cast<unsigned char>(clear ? 0 : 255)});
    }
    std::vector<unsigned char> bytes;
    if (kind == FixtureWebp::Animated) {
        WebPAnimEncoderOptions options;
        WebPAnimEncoderOptionsInit(&options);
        WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
        WebPConfig config;
        WebPConfigInit(&config);
        // Lossless, so that the test can ask for the first frame's exact colours.
        config.lossless = 1;
        const std::vector<unsigned char> black(rgba.size(), 0);
        int timestamp = 0;
        const std::vector<unsigned char>* frames[2] = {&rgba, &black};
        for (const std::vector<unsigned char>* frame : frames) {
            WebPPicture picture;
            WebPPictureInit(&picture);
            // Set before the import, so that the pixels are stored as ARGB, which lossless coding
            // uses and which the loop below writes to directly.
            picture.use_argb = 1;
            picture.width = width;
            picture.height = height;
            WebPPictureImportRGBA(&picture, frame->data(), width * 4);
            if (frame == &black) {
                // Opaque black, so that the second frame covers the first wholly.
                for (int i = 0; i < width * height; ++i) picture.argb[i] = 0xFF000000u;
            }
            WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
            // The import allocated the pixel memory, so it is released once per frame.
            WebPPictureFree(&picture);
            timestamp += 500;
        }
        // A null frame ends the sequence, and its time gives the last frame its length: the frames
        // start at 0 and 500 ms and the animation ends at 1000 ms.
        WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
        WebPData assembled;
        WebPDataInit(&assembled);
        if (WebPAnimEncoderAssemble(encoder, &assembled)) {
            // Copied before the assembled data is cleared. If assembling fails, the vector stays
            // empty.
            bytes.assign(assembled.bytes, assembled.bytes + assembled.size);
        }
        WebPDataClear(&assembled);
        WebPAnimEncoderDelete(encoder);
        return bytes;
    }
    std::uint8_t* output = nullptr;
    std::size_t size = 0;
    // The lossy call takes the RGB input without alpha; the other two still kinds share the RGBA
    // copy, which is opaque unless transparency was asked for.
    if (kind == FixtureWebp::Lossy) {
        size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 95.0f, &output);
    } else {
        size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    }
    // A failed encode gives size 0 and so an empty vector.
    bytes.assign(output, output + size);
    WebPFree(output);
    return bytes;
}

namespace {

// Called by libheif with the data to write, possibly in pieces. The return value tells it to go
// on.
heif_error appendHeifBytes(heif_context*, const void* data, std::size_t size, void* userdata) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(userdata);
    const auto* start = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), start, start + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

}  // namespace

// The transform goes into the encoding options and the Exif orientation into a separate metadata
// item, so a file can carry either, both or neither.
std::vector<unsigned char> encodeFixtureHeif(const std::vector<unsigned char>& rgb, int width,
                                             int height, bool avif, int transformOrientation,
                                             int exifOrientation) {
    std::vector<unsigned char> bytes;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    heif_image_handle* handle = nullptr;
    // Stops at the first step that fails. What was not created stays null, and the cleanup at the
    // end relies on that.
    bool made =
        heif_context_get_encoder_for_format(
            context, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder)
                .code == heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code ==
            heif_error_Ok;
    if (made) {
        int stride = 0;
        std::uint8_t* rows = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y) {
            // Copied row by row because the plane's stride may be larger than width × 3.
            std::memcpy(rows + y * stride, rgb.data() + static_cast<std::size_t>(y * width * 3),
                        static_cast<std::size_t>(width) * 3);
        }
        heif_encoder_set_lossy_quality(encoder, 90);
        // libheif numbers its orientations as Exif does, so the cast keeps the meaning: 1 is
        // upright and 6 a quarter turn clockwise.
        options->image_orientation = static_cast<heif_orientation>(transformOrientation);
        made = heif_context_encode_image(context, image, encoder, options, &handle).code ==
               heif_error_Ok;
    }
    // Follows the encoding, because the metadata is attached to the image handle that the encoding
    // produced.
    if (made && exifOrientation != 0) {
        // HEIF's Exif item: the offset of the TIFF header, then the block as JPEG's APP1 has it.
        const std::vector<unsigned char> segment = exifSegment(exifOrientation, false);
        std::vector<unsigned char> exif(4 + segment.size(), 0);
        // The low byte of a big-endian 32-bit offset: the TIFF header starts 6 bytes further on,
        // behind the Exif signature.
        exif[3] = 6;
        std::copy(segment.begin(), segment.end(), exif.begin() + 4);
        made = heif_context_add_exif_metadata(context, handle, exif.data(),
                                              static_cast<int>(exif.size()))
                   .code == heif_error_Ok;
    }
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendHeifBytes;
    if (made) made = heif_context_write(context, &writer, &bytes).code == heif_error_Ok;
    // Reached after success and failure alike, so nothing leaks when a step fails.
    if (handle != nullptr) heif_image_handle_release(handle);
    if (image != nullptr) heif_image_release(image);
    if (encoder != nullptr) heif_encoder_release(encoder);
    heif_encoding_options_free(options);
    heif_context_free(context);
    // Drops what a failed write may already have appended, so callers need to test only for an
    // empty result.
    if (!made) bytes.clear();
    return bytes;
}

std::vector<unsigned char> encodeFixturePng(const std::vector<unsigned char>& rgb, int width,
                                            int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer the first call only reports the size needed; the second writes the file. A
    // row stride of 0 means packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<unsigned char> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

namespace {

// PNG's chunk checksum (the CRC-32 of ISO 3309), bit by bit: a fixture needs a few bytes only.
unsigned long chunkCrc(const std::vector<unsigned char>& bytes) {
    // The register starts with all bits set and is inverted at the end, as the standard asks.
    unsigned long crc = 0xFFFFFFFFul;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out is 1. The shift goes right, so a
        // 64-bit long gives the same result as a 32-bit one.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
    }
    return crc ^ 0xFFFFFFFFul;
}

}  // namespace

// Returns 33 bytes: the 8-byte signature and one complete IHDR chunk. The checksum is correct, so
// a reader gets as far as the claimed size and does not stop at a damaged header.
std::vector<unsigned char> pngHeaderOnly(unsigned width, unsigned height) {
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The name is kept with the data because the checksum covers both, but not the length.
    std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
    for (unsigned v : {width, height}) {
        // Big-endian: 20000 is written 00 00 4E 20.
        chunk.insert(chunk.end(),
                     {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                      static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
    }
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    const unsigned long crc = chunkCrc(chunk);
    // The chunk's length counts only the data: two sizes of 4 bytes and 5 bytes of settings.
    bytes.insert(bytes.end(), {0, 0, 0, 13});
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>(crc >> shift));
    }
    return bytes;
}

namespace {

// Writes the length, the name, the data and the checksum, the order PNG requires. The type must
// have at least four characters. Empty data is valid and gives a 12-byte chunk.
void appendChunk(std::vector<unsigned char>* png, const char* type,
                 const std::vector<unsigned char>& data) {
    std::vector<unsigned char> chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const std::size_t length = data.size();
    for (int shift = 24; shift >= 0; shift -= 8) {
        png->push_back(static_cast<unsigned char>(length >> shift));
    }
    png->insert(png->end(), chunk.begin(), chunk.end());
    const unsigned long crc = chunkCrc(chunk);
    for (int shift = 24; shift >= 0; shift -= 8) {
        png->push_back(static_cast<unsigned char>(crc >> shift));
    }
}

}  // namespace

// The result is 65 bytes that claim, for 20000 × 20000, 400 million pixels. It has the chunks of a
// finished file, so it is the claimed size that stands out and not a missing end.
std::vector<unsigned char> pngClaimingSize(unsigned width, unsigned height) {
    std::vector<unsigned char> png = pngHeaderOnly(width, height);
    // A zlib stream of nothing: the pixels' data starts, and runs out at once.
    appendChunk(&png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    appendChunk(&png, "IEND", {});
    return png;
}

// Replaces an existing file. An empty vector succeeds and leaves an empty file.
bool writeFixtureFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the expression, so the file is closed even after a short write. Its
    // result counts because buffered data may only reach the disk, and fail, at that point.
    return std::fclose(file) == 0 && written;
}

// The caller owns the new folder and passes it to removeFixtureFolder when done.
std::string makeFixtureFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary ? temporary : "/tmp") + "/vorlane-pictures-XXXXXX";
    // mkdtemp replaces the six X characters in place with a unique ending, so it needs the
    // string's own writable buffer, which then holds the folder's real name.
    if (mkdtemp(&pattern[0]) == nullptr) return "";
    return pattern;
}

namespace {

// remove deletes files and empty directories alike. A result other than 0 stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

}  // namespace

void removeFixtureFolder(const std::string& path) {
    // FTW_DEPTH visits the contents before their folder, which can only be deleted once empty.
    // FTW_PHYS does not follow symbolic links, so a link is removed and its target is left alone.
    // An empty path is ignored.
    if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
