// Pixel-format size rules: image sizes, mip counts and chain offsets.

#include "Runtime/Graphics/TextureFormat.h"

#include <gtest/gtest.h>

namespace
{
// The format is a plain int so that the table can also hold a bare number such as 19.
struct ImageSizeCase
{
    int width;
    int height;
    int format;
    int64_t bytes;
};

// Block formats round each side up first: 9x1 in ATC_RGBA8 is 3 blocks of 16 bytes, 48. Plain
// formats have no row padding: 3x5 in RGB24 is 3 * 5 * 3 = 45.
const ImageSizeCase kImageSizes[] = {
    {1, 1, kTexFormatPVRTC_RGB2, 32},   // padded to 16x8 at 2 bits
    {1, 1, kTexFormatPVRTC_RGBA4, 32},  // padded to 8x8 at 4 bits
    {1, 1, kTexFormatETC_RGB4, 8},      // one 4x4 block
    {5, 5, kTexFormatDXT1, 32},         // 2x2 blocks of 8 bytes
    {5, 5, kTexFormatDXT5, 64},         // 2x2 blocks of 16 bytes
    {4, 4, kTexFormatATC_RGB4, 8},
    {9, 1, kTexFormatATC_RGBA8, 48},
    {64, 32, kTexFormatPVRTC_RGB4, 1024},
    {32, 32, kTexFormatPVRTC_RGBA2, 256},
    {8, 8, kTexFormatETC_RGB4, 32},
    {6, 6, kTexFormatETC_RGB4, 32},     // whole blocks, as the decoder reads them
    {5, 4, kTexFormatETC_RGB4, 16},
    {9, 9, kTexFormatBlockFormat13, 128}, // 16x16 at 4 bits
    {5, 3, 19, 128},                      // 8x4 at 32 bits
    {3, 5, kTexFormatRGB24, 45},
    {3, 5, kTexFormatFloat128, 240},
    {7, 1, kTexFormatAlpha16, 14},
};

TEST(TextureFormat, ImageSizesFollowEachFormatsStorageRule)
{
    for (const ImageSizeCase& c : kImageSizes)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormat, MipCountsAndChainOffsets)
{
    EXPECT_EQ(CalculateMipMapCount(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount(512, 2, 1), 10);
    // The longest side decides the count: 256 halves eight times to reach 1, which makes 9 levels.
    EXPECT_EQ(CalculateMipMapCount(256, 64, 1), 9);
    // The third side counts too, and halving rounds down: 17, 8, 4, 2, 1.
    EXPECT_EQ(CalculateMipMapCount(3, 5, 17), 5);

    EXPECT_EQ(CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 0), 0);
    // An offset is the sum of the levels before it, here 4x4 and 2x2 at 4 bytes a pixel.
    EXPECT_EQ(CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 2), 64 + 16);
    // An empty side gives offset 0 even for a later level.
    EXPECT_EQ(CalculateMipMapOffset(0, 4, kTexFormatRGBA32, 2), 0);
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32), 64 + 16 + 4);
    // Every compressed level is at least one block.
    EXPECT_EQ(CalculateImageMipMapSize(8, 8, kTexFormatDXT1), 32 + 8 + 8 + 8);
}

// The base level alone is 2,304,000,000 bytes, above the signed 32-bit maximum of 2,147,483,647,
// so 32-bit arithmetic anywhere in the sum would show.
TEST(TextureFormat, LargeChainsAreSizedWithoutWrapping)
{
    const int64_t chain = CalculateImageMipMapSize(12000, 12000, kTexFormatFloat128);
    EXPECT_GT(chain, int64_t(12000) * 12000 * 16);
    EXPECT_FALSE(FitsInt32Size(chain));
    EXPECT_TRUE(FitsInt32Size(CalculateImageMipMapSize(2048, 2048, kTexFormatRGBA32)));
}

TEST(TextureFormat, ValidityCompressionAndPixelBytes)
{
    // Indexed by format number; 0 is not a valid format and has no bytes. Compressed formats also
    // report 0, so callers cannot size them per pixel.
    const int bytes[] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2};
    for (int format = 0; format < 10; ++format)
        EXPECT_EQ(GetBytesFromTextureFormat(format), bytes[format]) << format;
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatDXT1), 0);

    // The loop runs past both ends and through the gap from 21 to 29, so every border of the valid
    // ranges is checked.
    for (int format = -1; format <= 40; ++format)
    {
        const bool valid = (format >= 1 && format <= 20) || (format >= 30 && format <= 36);
        const bool compressed = (format >= 10 && format <= 20) || (format >= 30 && format <= 36);
        EXPECT_EQ(IsValidTextureFormat(format), valid) << format;
        EXPECT_EQ(IsCompressedTextureFormat(format), compressed) << format;
    }
    // The smallest side that storage is padded to; for PVRTC at 2 bits it is the 16 of the 16x8
    // minimum above.
    EXPECT_EQ(GetMinimumTextureMipSize(kTexFormatPVRTC_RGB2), 16);
    EXPECT_EQ(GetMinimumTextureMipSize(kTexFormatPVRTC_RGBA4), 8);
    EXPECT_EQ(GetMinimumTextureMipSize(kTexFormatETC_RGB4), 4);
    EXPECT_EQ(GetMinimumTextureMipSize(kTexFormatRGB565), 1);
    EXPECT_TRUE(IsDepthRTFormat(1));
    EXPECT_TRUE(IsDepthRTFormat(3));
    EXPECT_FALSE(IsDepthRTFormat(0));
}
} // namespace
