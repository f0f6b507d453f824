#include "tests/pictures/picture_fixtures.h"

#include <ftw.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/jpeg.h"

std::vector<unsigned char> quadrantPixels(int width, int height, const FixtureRgb quadrants[4]) {
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const FixtureRgb& c = quadrants[(y * 2 >= height ? 2 : 0) + (x * 2 >= width ? 1 : 0)];
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

namespace {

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
    const auto put32 = [&](unsigned v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    exif.insert(exif.end(), bigEndian ? "MM" : "II", (bigEndian ? "MM" : "II") + 2);
    put16(42);
    put32(8);
    // Two entries, the orientation second, so that the reader has to walk the directory.
    put16(2);
    put16(0x010F);  // Make, ASCII, 4 bytes, inline
    put16(2);
    put32(4);
    exif.insert(exif.end(), {'V', 'L', 'N', 0});
    put16(0x0112);
    put16(3);
    put32(1);
    put16(static_cast<unsigned>(orientation));
    put16(0);
    put32(0);
    return exif;
}

}  // namespace

std::vector<unsigned char> encodeFixtureJpeg(const std::vector<unsigned char>& rgb, int width,
                                             int height, int orientation, bool bigEndian) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 95, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    if (orientation != 0) {
        const std::vector<unsigned char> exif = exifSegment(orientation, bigEndian);
        jpeg_write_marker(&compressor, JPEG_APP0 + 1, exif.data(),
                          static_cast<unsigned>(exif.size()));
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + stride * compressor.next_scanline;
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<unsigned char> encodeFixtureInkJpeg(const std::vector<unsigned char>& rgb, int width,
                                                int height, FixtureInks inks) {
    const bool adobe = inks != FixtureInks::CmykPlain;
    std::vector<unsigned char> ink;
    ink.reserve(rgb.size() / 3 * 4);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        const int k = 255 - std::max(r, std::max(g, b));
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
    const std::string chunk = colourChunk;
    if (chunk == "gAMA") png_set_gAMA_fixed(png, info, PNG_GAMMA_LINEAR);
    if (chunk == "sRGB") png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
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

std::vector<unsigned char> encodeFixturePng(const std::vector<unsigned char>& rgb, int width,
                                            int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<unsigned char> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

namespace {

// PNG's chunk checksum (the CRC-32 of ISO 3309), bit by bit: a fixture needs a few bytes only.
unsigned long chunkCrc(const std::vector<unsigned char>& bytes) {
    unsigned long crc = 0xFFFFFFFFul;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
    }
    return crc ^ 0xFFFFFFFFul;
}

}  // namespace

std::vector<unsigned char> pngHeaderOnly(unsigned width, unsigned height) {
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
    for (unsigned v : {width, height}) {
        chunk.insert(chunk.end(),
                     {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                      static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
    }
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    const unsigned long crc = chunkCrc(chunk);
    bytes.insert(bytes.end(), {0, 0, 0, 13});
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>(crc >> shift));
    }
    return bytes;
}

namespace {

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

std::vector<unsigned char> pngClaimingSize(unsigned width, unsigned height) {
    std::vector<unsigned char> png = pngHeaderOnly(width, height);
    // A zlib stream of nothing: the pixels' data starts, and runs out at once.
    appendChunk(&png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    appendChunk(&png, "IEND", {});
    return png;
}

bool writeFixtureFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string makeFixtureFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary ? temporary : "/tmp") + "/vorlane-pictures-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) return "";
    return pattern;
}

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

}  // namespace

void removeFixtureFolder(const std::string& path) {
    if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
