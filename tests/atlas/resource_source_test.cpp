/*
 * Exercises the libjpeg source that reads from a resource block, through whole decodes and by
 * calling its functions directly. The fixture gives each test a fresh decompressor with libjpeg's
 * standard error handling, and useResourceSource must aim it at a block before anything is read.
 * To watch skips, recordSkip is placed in front of the source's own function; it works through
 * file-level variables because libjpeg's callbacks are plain function pointers that carry no test
 * object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/resources.h"
#include "scene/resource_jpeg_source.h"

namespace {

std::vector<long> skips;
void (*librarySkip)(j_decompress_ptr, long) = nullptr;

// The call has to be passed on: without it the library would go on to parse the bytes it meant to
// step over.
void recordSkip(j_decompress_ptr decompressor, long count) {
    skips.push_back(count);
    librarySkip(decompressor, count);
}

ResourceBlock carriedBlock(const char* name) {
    platform::ResourceBytes bytes{};
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that yields
    // a value.
    EXPECT_TRUE(platform::findResource(name, &bytes)) << name;
    return ResourceBlock{0, static_cast<std::uint32_t>(bytes.size), bytes.data};
}

class ResourceSource : public ::testing::Test {
protected:
    void SetUp() override {
        // Must precede jpeg_create_decompress, which reports its own failures through err.
        decompressor.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decompressor);
    }
    void TearDown() override { jpeg_destroy_decompress(&decompressor); }

    // Decodes the whole block through the source, noting every skip the library asks for.
    std::vector<long> decodeNotingSkips(ResourceBlock* block) {
        useResourceSource(&decompressor, block);
        // Saved after useResourceSource has set the source up. The original is put back at the
        // end; if recordSkip stayed in place and were saved here on a second decode, it would call
        // itself without end.
        librarySkip = decompressor.src->skip_input_data;
        decompressor.src->skip_input_data = recordSkip;
        skips.clear();
        jpeg_read_header(&decompressor, TRUE);
        jpeg_start_decompress(&decompressor);
        std::vector<JSAMPLE> row(decompressor.output_width *
                                 static_cast<JDIMENSION>(decompressor.output_components));
        JSAMPROW rowPointer = row.data();
        while (decompressor.output_scanline < decompressor.output_height) {
            jpeg_read_scanlines(&decompressor, &rowPointer, 1);
        }
        jpeg_finish_decompress(&decompressor);
        decompressor.src->skip_input_data = librarySkip;
        return skips;
    }

    jpeg_error_mgr errors{};
    jpeg_decompress_struct decompressor{};
};

TEST_F(ResourceSource, StepsOverTheMasksSegmentsAndNothingInThePicture) {
    ResourceBlock picture = carriedBlock("JPEG_CEREAL_RGB");
    ResourceBlock mask = carriedBlock("JPEG_CEREAL_MASK");
    EXPECT_EQ(decodeNotingSkips(&picture), std::vector<long>{});
    // The same decompressor and source record serve the second image, as in the atlas load.
    EXPECT_EQ(decodeNotingSkips(&mask), (std::vector<long>{300, 1304, 4678}));
    EXPECT_EQ(errors.num_warnings, 0);
    // Each image ends on its own end-of-image marker, with no byte beyond it left unread.
    EXPECT_EQ(decompressor.src->bytes_in_buffer, 0u);
}

TEST_F(ResourceSource, IsAllocatedOnceAndAimedAnewAtEachBlock) {
    const unsigned char first[4] = {1, 2, 3, 4};
    const unsigned char second[7] = {5, 6, 7, 8, 9, 10, 11};
    ResourceBlock a{0, sizeof first, first};
    ResourceBlock b{0, sizeof second, second};
    useResourceSource(&decompressor, &a);
    // Kept across the second call: the same address afterwards shows that the record was reused,
    // while its position and length moved to the new block.
    jpeg_source_mgr* source = decompressor.src;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->next_input_byte, first);
    EXPECT_EQ(source->bytes_in_buffer, sizeof first);
    useResourceSource(&decompressor, &b);
    EXPECT_EQ(decompressor.src, source);
    EXPECT_EQ(source->next_input_byte, second);
    EXPECT_EQ(source->bytes_in_buffer, sizeof second);
    // The cast relies on the libjpeg record lying at the start of ResourceJpegSource.
    EXPECT_EQ(reinterpret_cast<ResourceJpegSource*>(source)->block, &b);
    EXPECT_EQ(source->resync_to_restart, jpeg_resync_to_restart);
}

TEST_F(ResourceSource, SkippingStopsAtTheEndOfTheResource) {
    const unsigned char data[10] = {};
    ResourceBlock block{0, sizeof data, data};
    useResourceSource(&decompressor, &block);
    jpeg_source_mgr* source = decompressor.src;
    struct Step {
        long count;
        std::size_t left;
    };
    // Each step goes on from the last: 0 and -3 move nothing, 4 leaves 6 of the 10 bytes, 6 uses
    // up the rest, and further skips stay at the end.
    const Step steps[] = {{0, 10}, {-3, 10}, {4, 6}, {6, 0}, {1, 0}, {100000, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.count);
        source->skip_input_data(&decompressor, step.count);
        EXPECT_EQ(source->bytes_in_buffer, step.left);
        // The position must agree with the count: with 6 bytes left it is data + 4.
        EXPECT_EQ(source->next_input_byte, data + (sizeof data - step.left));
    }
}

TEST_F(ResourceSource, RunningOutSuppliesAnEndOfImageMarkerWithTheLibrarysWarning) {
    const unsigned char data[3] = {0xFF, 0xD8, 0xFF};
    ResourceBlock block{0, sizeof data, data};
    useResourceSource(&decompressor, &block);
    jpeg_source_mgr* source = decompressor.src;
    // Uses up all three bytes, the state in which libjpeg asks for more input.
    source->skip_input_data(&decompressor, 3);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(source->fill_input_buffer(&decompressor));
    const std::string message = testing::internal::GetCapturedStderr();
    // Fatal, because the next checks index both bytes. 0xFF 0xD9 is JPEG's end-of-image marker.
    ASSERT_EQ(source->bytes_in_buffer, 2u);
    EXPECT_EQ(source->next_input_byte[0], 0xFF);
    EXPECT_EQ(source->next_input_byte[1], 0xD9);
    EXPECT_EQ(errors.num_warnings, 1);
    EXPECT_NE(message.find("Premature end of JPEG file"), std::string::npos) << message;
}

}  // namespace
