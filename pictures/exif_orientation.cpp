/*
 * Finds the orientation in the TIFF block behind an APP1 segment's six-byte Exif header, searching
 * the first directory only. TiffReader reads numbers in the byte order the block declares but does
 * not check its reads, so has() must cover a range before it is read. A missing or malformed piece
 * gives 1.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pictures/decoded_picture.h"

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

struct TiffReader {
    const unsigned char* data;
    std::size_t size;
    bool bigEndian;

    bool has(std::size_t offset, std::size_t length) const {
        // Testing offset first keeps size - offset from wrapping, and offset + length, which could
        // wrap, is never formed.
        return offset <= size && length <= size - offset;
    }
    std::uint16_t read16(std::size_t offset) const {
        const unsigned a = data[offset];
        const unsigned b = data[offset + 1];
        return static_cast<std::uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    std::uint32_t read32(std::size_t offset) const {
        const std::uint32_t high = read16(offset);
        const std::uint32_t low = read16(offset + 2);
        return bigEndian ? (high << 16) | low : (low << 16) | high;
    }
};

}  // namespace

int exifOrientation(const unsigned char* data, std::size_t size) {
    static const unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < sizeof kExifHeader || std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0) {
        return 1;
    }
    TiffReader tiff{data + sizeof kExifHeader, size - sizeof kExifHeader, false};
    if (!tiff.has(0, 8)) return 1;
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M') {
        tiff.bigEndian = true;
    } else if (!(tiff.data[0] == 'I' && tiff.data[1] == 'I')) {
        return 1;
    }
    if (tiff.read16(2) != 42) return 1;
    const std::size_t directory = tiff.read32(4);
    if (!tiff.has(directory, 2)) return 1;
    const std::size_t entries = tiff.read16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count: with the directory at 8, the second
        // starts at 8 + 2 + 12 = 22.
        const std::size_t entry = directory + 2 + 12 * i;
        if (!tiff.has(entry, 12)) return 1;
        if (tiff.read16(entry) != kOrientationTag) continue;
        if (tiff.read16(entry + 2) != kShortType || tiff.read32(entry + 4) != 1) return 1;
        // A single short fills the first two bytes of the four-byte value field in either byte
        // order.
        const int value = tiff.read16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}
