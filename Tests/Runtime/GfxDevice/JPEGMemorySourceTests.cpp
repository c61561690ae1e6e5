// The JPEG decoder's memory source: whole data decodes, truncated data ends
// cleanly with the decoder's warning instead of reading past the buffer.

#include "Runtime/GfxDevice/opengles/JPEGMemorySource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace
{
// Small enough for the gradient to fit a byte: red reaches 31 * 8 = 248 and green 15 * 16 = 240.
const int kWidth = 32;
const int kHeight = 16;

std::vector<uint8_t> EncodeGradient()
{
    jpeg_compress_struct compressor;
    jpeg_error_mgr errors;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    // Null and 0 make jpeg_mem_dest allocate the buffer itself; it belongs to the caller and is
    // released with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = kWidth;
    compressor.image_height = kHeight;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    // High quality keeps the loss small enough for the tolerance of 6 in the test.
    jpeg_set_quality(&compressor, 95, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<uint8_t> row(kWidth * 3);
    while (compressor.next_scanline < compressor.image_height)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            row[x * 3] = uint8_t(x * 8);
            row[x * 3 + 1] = uint8_t(compressor.next_scanline * 16);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    // Buffer and size are final only after jpeg_finish_compress, since the library may move the
    // data while it grows.
    std::vector<uint8_t> encoded(buffer, buffer + size);
    jpeg_destroy_compress(&compressor);
    std::free(buffer);
    return encoded;
}

struct Decoded
{
    std::vector<uint8_t> pixels;
    long warnings;
};

// The pixels are sized from kWidth and kHeight, not from the header, so only images of
// EncodeGradient's size fit.
Decoded Decode(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct decompressor;
    jpeg_error_mgr errors;
    decompressor.err = jpeg_std_error(&errors);
    // Silences the text only; the library still counts warnings in num_warnings.
    errors.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&decompressor);
    // Must follow jpeg_create_decompress, which zeroes the struct, and precede the reading of the
    // header.
    SetJPEGMemorySource(&decompressor, data, size);
    jpeg_read_header(&decompressor, TRUE);
    jpeg_start_decompress(&decompressor);
    Decoded decoded;
    decoded.pixels.resize(size_t(kWidth) * kHeight * 3);
    while (decompressor.output_scanline < decompressor.output_height)
    {
        JSAMPROW rows[1] = {&decoded.pixels[decompressor.output_scanline * kWidth * 3]};
        jpeg_read_scanlines(&decompressor, rows, 1);
    }
    jpeg_finish_decompress(&decompressor);
    decoded.warnings = errors.num_warnings;
    jpeg_destroy_decompress(&decompressor);
    return decoded;
}

TEST(JPEGMemorySource, DecodesFromMemoryAndEndsTruncatedDataCleanly)
{
    const std::vector<uint8_t> encoded = EncodeGradient();
    const Decoded whole = Decode(encoded.data(), encoded.size());
    EXPECT_EQ(whole.warnings, 0);
    // Pixel (10, 5) was encoded with red 10 * 8 = 80 and green 5 * 16 = 80.
    EXPECT_NEAR(whole.pixels[(5 * kWidth + 10) * 3], 80, 6);
    EXPECT_NEAR(whole.pixels[(5 * kWidth + 10) * 3 + 1], 80, 6);

    // Cut a few bytes into the scan: the rest of the image is made up, never read.
    size_t scanStart = 0;
    // FF DA is the JPEG start-of-scan marker. It cannot be at 0, where the start-of-image marker
    // is, so 0 means not found.
    for (size_t i = 0; i + 1 < encoded.size() && scanStart == 0; ++i)
        if (encoded[i] == 0xFF && encoded[i + 1] == 0xDA)
            scanStart = i;
    ASSERT_GT(scanStart, 0u);
    // The marker and scan header of a three-component image take 14 bytes, which leaves 10 bytes
    // of image data. The copy makes the buffer really end there.
    const std::vector<uint8_t> truncated(encoded.begin(), encoded.begin() + scanStart + 24);
    const Decoded partial = Decode(truncated.data(), truncated.size());
    EXPECT_GT(partial.warnings, 0);
}
} // namespace
