// Image buffers: coordinates, pixel writes, sub-rectangles, conversion
// between the pixel formats, scaling, padding, mip generation and block
// copies of compressed data.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PixelConverter.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Mode 0 repeats the coordinate and mode 1 clamps it to the edges.
struct WrapCase
{
    int x;
    int size;
    int mode;
    int expected;
};

TEST(Image, WrapCoordinateRepeatsOrClamps)
{
    // Negative values are where a plain remainder goes wrong: -5 % 4 is -1 in C++, but repeating
    // has to give 3, and -4 has to give 0 and not 4. A size of 0 gives 0 in both modes, without a
    // division by zero.
    const WrapCase cases[] = {{-1, 4, 0, 3}, {-1, 4, 1, 0}, {7, 4, 0, 3}, {7, 4, 1, 3}, {-5, 4, 0, 3},
                              {-4, 4, 0, 0}, {2, 0, 0, 0},  {2, 0, 1, 0}, {3, 4, 1, 3}};
    for (const WrapCase& c : cases)
        EXPECT_EQ(WrapCoordinate(c.x, c.size, c.mode), c.expected) << c.x << " in " << c.size << " mode " << c.mode;
    EXPECT_EQ(RepeatCoordinate(-1, 4), 3);
}

TEST(Image, SetImagePixelWritesEachFormatsByteOrderWithRoundedClampedChannels)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> bytes;
    };
    // 1.5 and -0.2 are clamped to 255 and 0; 0.5 * 255 = 127.5 rounds up to 128, so cutting off
    // the fraction would fail here.
    const ColorRGBAf color(1.5f, -0.2f, 0.5f, 0.2f); // 255, 0, 128, 51
    const Case cases[] = {{kTexFormatARGB32, {51, 255, 0, 128}},
                          {kTexFormatRGBA32, {255, 0, 128, 51}},
                          {kTexFormatRGB24, {255, 0, 128}},
                          {kTexFormatAlpha8, {51}}};
    for (const Case& c : cases)
    {
        Image image(2, 2, c.format);
        // The 7s mark bytes that were not written; none of the expected channel values is 7.
        std::memset(image.GetImageData(), 7, 2 * image.GetRowBytes());
        SetImagePixel(image, -1, 3, 0, color); // wraps to (1, 1)
        // The second pixel of row 1 starts one pixel size into the row and ends at two, whatever
        // the format's size.
        EXPECT_EQ(std::vector<uint8_t>(image.GetRowPtr(1) + c.bytes.size(), image.GetRowPtr(1) + 2 * c.bytes.size()),
                  c.bytes)
            << "format " << c.format;
        EXPECT_EQ(image.GetImageData()[0], 7) << "only the one pixel is written";
    }

    // A format that cannot be written is reported in the log, with no return value to check.
    LogCapture log;
    Image rgb565(2, 2, kTexFormatRGB565);
    SetImagePixel(rgb565, 0, 0, 0, color);
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
}

TEST(Image, SetImagePixelBlockChecksInOrderAndWritesRows)
{
    struct Case
    {
        int format, x, y, width, height, colorCount;
        const char* message; // null: accepted
    };
    // Each refused row names the check that must stop it. The 65536 x 65536 block also leaves the
    // texture, yet the array size has to be reported, which fixes the order of those two checks;
    // its product is 2^32, which would wrap to 0 in 32 bits and pass as small enough. The block of
    // width 3 at x = 2 ends at 5, past the width of 4.
    const Case cases[] = {
        {kTexFormatDXT1, 0, 0, 1, 1, 1, "Unsupported texture format"},
        {kTexFormatRGBA32, 0, 0, 0, 2, 8, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 3, 2, 5, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 0, 0, 65536, 65536, 8, "Array size must be at least width*height"},
        {kTexFormatRGBA32, -1, 0, 1, 1, 1, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 2, 0, 3, 1, 3, "Texture rectangle is out of bounds"},
        {kTexFormatRGB565, 0, 0, 1, 1, 1, "Unsupported texture format"},
        {kTexFormatRGBA32, 1, 2, 3, 2, 6, nullptr}, // ends exactly at the right and top edges
    };
    std::vector<ColorRGBAf> colors(8);
    // The red byte of each colour is its index, so a pixel read back tells which array entry it
    // came from.
    for (int i = 0; i < 8; ++i)
        colors[i] = ColorRGBAf(i / 255.0f, 0.0f, 0.0f, 1.0f);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(4 * 4 * 4, 0);
        LogCapture log;
        const bool wrote = SetImagePixelBlock(pixels.data(), 4, 4, c.format, c.x, c.y, c.width, c.height,
                                              c.colorCount, colors.data());
        // The return value has to agree with the log: true only for the case without a message.
        EXPECT_EQ(wrote, c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
            continue;
        }
        // Colours run row by row from (1, 2): row 2 gets 0, 1, 2 and row 3 gets 3, 4, 5.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(pixels[((2 + i / 3) * 4 + 1 + i % 3) * 4], i);
        EXPECT_EQ(pixels[0], 0);
    }
}

// A clipped reference is a window into the parent's memory, not a copy, so its rows keep the
// parent's stride.
TEST(Image, ClipImageClampsTheRectangle)
{
    Image image(64, 64, kTexFormatRGBA32);
    const ImageReference inner = image.ClipImage(10, 10, 100, 100);
    // From 10 to the edge at 64 leaves 54 of the 100 pixels asked for.
    EXPECT_EQ(inner.GetWidth(), 54);
    EXPECT_EQ(inner.GetHeight(), 54);
    // The stride is still 64 * 4 = 256 bytes, and the start lies ten rows and ten pixels into the
    // parent.
    EXPECT_EQ(inner.GetRowBytes(), 256);
    EXPECT_EQ(inner.GetImageData(), image.GetImageData() + 10 * 4 + 10 * 256);

    // A start beyond the right edge leaves no width, while the height, which does fit, is kept.
    const ImageReference outside = image.ClipImage(70, 0, 5, 5);
    EXPECT_EQ(outside.GetWidth(), 0);
    EXPECT_EQ(outside.GetHeight(), 5);

    // Clipping an image without a buffer must give a null pointer and not an offset from one.
    const ImageReference empty = Image().ClipImage(0, 0, 4, 4);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetImageData(), nullptr);
}

TEST(Image, InvalidArgumentsLeaveImagesEmpty)
{
    // A zero width, a negative height and two formats that Image does not hold: each has to end
    // without a buffer.
    const Image cases[] = {Image(0, 4, kTexFormatRGBA32), Image(4, -1, kTexFormatRGBA32), Image(4, 4, kTexFormatAlpha16),
                           Image(4, 4, kTexFormatDXT1)};
    for (const Image& image : cases)
        EXPECT_EQ(image.GetImageData(), nullptr);
    LogCapture log;
    // At 16 bytes per pixel this is 57.6 billion bytes, far beyond 32 bits; a wrapped product
    // could look like a size that can be allocated.
    Image huge(60000, 60000, kTexFormatFloat128);
    EXPECT_EQ(huge.GetImageData(), nullptr);
    EXPECT_TRUE(log.Contains("too large"));
}

TEST(Image, ReformatKeepsTheBufferWhenNothingChangesAndConvertsOtherwise)
{
    Image image(2, 1, kTexFormatRGB24);
    const uint8_t rgb[6] = {255, 0, 0, 0, 255, 0};
    std::memcpy(image.GetImageData(), rgb, 6);
    const uint8_t* before = image.GetImageData();
    // Size and format are the same, so the pointer must stay the same even though a scaling mode
    // is passed.
    image.ReformatImage(2, 1, kTexFormatRGB24, kImageBlitBilinear);
    EXPECT_EQ(image.GetImageData(), before);

    // Now the format differs: every pixel grows from three bytes to four, with an opaque alpha
    // placed first.
    image.ReformatImage(2, 1, kTexFormatARGB32, kImageBlitCopy);
    const uint8_t argb[8] = {255, 255, 0, 0, 255, 0, 255, 0};
    EXPECT_EQ(std::memcmp(image.GetImageData(), argb, 8), 0);
    EXPECT_EQ(image.GetRowBytes(), 8);
}

// One pixel of each format and the RGBA32 it stands for.
struct KnownPixel
{
    int format;
    std::vector<uint8_t> bytes;
    uint8_t rgba[4];
};

// The 16-bit formats are stored low byte first. {0x4C, 0xF8} is 0xF84C: alpha F, red 8, green 4,
// blue C, and each digit times 17 gives 255, 136, 68 and 204. 0xF81F has red and blue full, 0x07E0
// only green. Alpha8 stands for white with that alpha, and formats without alpha are opaque.
const KnownPixel kKnownPixels[] = {
    {kTexFormatAlpha8, {0x80}, {255, 255, 255, 0x80}},
    {kTexFormatARGB4444, {0x4C, 0xF8}, {136, 68, 204, 255}},
    {kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}},
    {kTexFormatRGBA32, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {kTexFormatARGB32, {4, 1, 2, 3}, {1, 2, 3, 4}},
    {kTexFormatRGB565, {0x1F, 0xF8}, {255, 0, 255, 255}},
    {kTexFormatRGB565, {0xE0, 0x07}, {0, 255, 0, 255}},
    {kTexFormatRGB24Variant, {9, 8, 7}, {9, 8, 7, 255}},
};

// The table's values survive packing without loss, so the same row can be checked in both
// directions. A new row must have this property too.
TEST(PixelConverter, KnownPixelsConvertBothWays)
{
    for (const KnownPixel& known : kKnownPixels)
    {
        uint8_t rgba[4] = {};
        UnpackPixelsToRGBA32(known.bytes.data(), known.format, 1, rgba);
        EXPECT_EQ(std::memcmp(rgba, known.rgba, 4), 0) << "format " << known.format;
        std::vector<uint8_t> packed(known.bytes.size());
        PackPixelsFromRGBA32(known.rgba, 1, known.format, packed.data());
        EXPECT_EQ(packed, known.bytes) << "format " << known.format;
    }
}

// Bits of red, green, blue, alpha; 0 = absent.
struct ChannelBits
{
    int format;
    int bits[4];
};

// These widths set the tolerance of the round trip below, so they must match what each format
// really stores.
const ChannelBits kFormats[] = {{kTexFormatAlpha8, {0, 0, 0, 8}},  {kTexFormatARGB4444, {4, 4, 4, 4}},
                                {kTexFormatRGB24, {8, 8, 8, 0}},   {kTexFormatRGBA32, {8, 8, 8, 8}},
                                {kTexFormatARGB32, {8, 8, 8, 8}},  {kTexFormatRGB565, {5, 6, 5, 0}},
                                {kTexFormatRGB24Variant, {8, 8, 8, 0}}};

// The seed makes the content repeatable, so a failing pair of formats fails again with the same
// pixels.
Image RandomImage(int width, int height, int format, uint32_t seed)
{
    Image image(width, height, format);
    std::mt19937 random(seed);
    for (int i = 0; i < height * image.GetRowBytes(); ++i)
        image.GetImageData()[i] = uint8_t(random());
    return image;
}

TEST(PixelConverter, EveryFormatPairRoundTripsExactlyWhereTheNarrowerFormatAllows)
{
    for (const ChannelBits& from : kFormats)
    {
        for (const ChannelBits& through : kFormats)
        {
            // The odd width of 7 gives rows that are no multiple of four bytes in the 1-, 2- and
            // 3-byte formats.
            Image original = RandomImage(7, 3, from.format, uint32_t(from.format * 31 + through.format));
            Image middle(7, 3, through.format);
            Image back(7, 3, from.format);
            BlitImage(middle, original, kImageBlitCopy);
            BlitImage(back, middle, kImageBlitCopy);

            std::vector<uint8_t> expected(7 * 3 * 4), actual(7 * 3 * 4);
            // Both images are widened to RGBA32 before they are compared, so one check serves
            // every format. All 21 pixels are read in one run, which needs rows without padding.
            UnpackPixelsToRGBA32(original.GetImageData(), from.format, 21, expected.data());
            UnpackPixelsToRGBA32(back.GetImageData(), from.format, 21, actual.data());
            for (int c = 0; c < 4; ++c)
            {
                // A channel the source format lacks carries no information to compare.
                if (from.bits[c] == 0)
                    continue;
                // With fewer bits on the way a value may move by up to one step of the narrower
                // channel: 255 / 15 = 17 for four bits, 255 / 31 = 8 for five and 255 / 63 = 4 for
                // six. With as many bits or more it must come back exactly.
                const int narrowest = through.bits[c];
                for (int i = 0; i < 21; ++i)
                {
                    const int before = expected[i * 4 + c];
                    const int after = actual[i * 4 + c];
                    if (narrowest == 0) // absent on the way: alpha comes back opaque, colour white
                        EXPECT_EQ(after, 255) << from.format << " via " << through.format << " channel " << c;
                    else if (narrowest >= from.bits[c])
                        EXPECT_EQ(after, before) << from.format << " via " << through.format << " channel " << c;
                    else
                        EXPECT_LE(std::abs(after - before), 255 / ((1 << narrowest) - 1))
                            << from.format << " via " << through.format << " channel " << c;
                }
            }
        }
    }
}

TEST(PixelConverter, FloatBlittingIsRefused)
{
    Image source(2, 2, kTexFormatFloat128);
    std::memset(source.GetImageData(), 0, 64);
    Image destination(2, 2, kTexFormatRGBA32);
    // The 9s show afterwards whether the refused blit wrote to the destination.
    std::memset(destination.GetImageData(), 9, 16);
    LogCapture log;
    BlitImage(destination, source, kImageBlitCopy);
    EXPECT_TRUE(log.Contains("Float blitting is not supported in the standalone player"));
    EXPECT_EQ(destination.GetImageData()[0], 9);
}

// Gathers the visible pixels row by row, leaving out any bytes between the end of a row and the
// next, so that tests can compare whole images.
std::vector<uint8_t> Bytes(const ImageReference& image)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < image.GetHeight(); ++y)
        bytes.insert(bytes.end(), image.GetRowPtr(y),
                     image.GetRowPtr(y) + image.GetWidth() * GetBytesFromTextureFormat(image.GetFormat()));
    return bytes;
}

TEST(PixelConverter, ScalingModes)
{
    Image source(2, 1, kTexFormatAlpha8);
    source.GetImageData()[0] = 0;
    source.GetImageData()[1] = 200;

    Image nearest(4, 2, kTexFormatAlpha8);
    // Each source pixel covers two columns, and the single source row is used for both destination
    // rows.
    BlitImage(nearest, source, kImageBlitNearest);
    EXPECT_EQ(Bytes(nearest), (std::vector<uint8_t>{0, 0, 200, 200, 0, 0, 200, 200}));

    // Pixel centres: 0.25 and 0.75 of the way between the two samples,
    // the outer halves clamp to the edge pixels.
    Image bilinear(4, 1, kTexFormatAlpha8);
    // Destination centres fall at (x + 0.5) * 2 / 4 - 0.5 = -0.25, 0.25, 0.75 and 1.25 in source
    // pixels. The outer two clamp to 0 and 200, the inner two blend to 50 and 150.
    BlitImage(bilinear, source, kImageBlitBilinear);
    EXPECT_EQ(Bytes(bilinear), (std::vector<uint8_t>{0, 50, 150, 200}));

    // Formats that differ scale by nearest neighbour even when bilinear is asked.
    Image converted(4, 1, kTexFormatRGBA32);
    BlitImage(converted, source, kImageBlitBilinear);
    // Blending would give 50 and 150 in these two middle pixels. The value is read from byte 3,
    // where RGBA32 keeps its alpha.
    EXPECT_EQ(converted.GetImageData()[4 * 1 + 3], 0);
    EXPECT_EQ(converted.GetImageData()[4 * 2 + 3], 200);

    // Copying without scaling fills only the part both cover.
    Image wide(3, 2, kTexFormatAlpha8);
    std::memset(wide.GetImageData(), 9, 6);
    BlitImage(wide, source, kImageBlitCopy);
    EXPECT_EQ(Bytes(wide), (std::vector<uint8_t>{0, 200, 9, 9, 9, 9}));
}

TEST(Image, ClearPadAndMipMaps)
{
    Image image(3, 3, kTexFormatRGB565);
    // Full red in RGB565 is 0xF800, and its high byte comes second in memory.
    image.ClearImage(ColorRGBA32(255, 0, 0, 255));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(image.GetImageData()[i * 2 + 1], 0xF8) << i;

    Image padded(3, 3, kTexFormatAlpha8);
    const uint8_t picture[] = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    std::memcpy(padded.GetImageData(), picture, 9);
    // Only the top left 2x2 holds a picture. Its last column is copied to the right and its last
    // row downwards, so the corner gets the 4 as well.
    PadImageBorder(padded, 2, 2);
    EXPECT_EQ(Bytes(padded), (std::vector<uint8_t>{1, 2, 2, 3, 4, 4, 3, 4, 4}));

    // A 2x2 level followed by room for the 1x1 level.
    uint8_t chain[5] = {10, 20, 30, 40, 0};
    // The smaller level is written straight after the four bytes of the first: (10 + 20 + 30 + 40)
    // / 4 = 25.
    CreateMipMap(chain, 2, 2, 1, kTexFormatAlpha8);
    EXPECT_EQ(chain[4], 25);
}

TEST(Image, CompressedBlockCopies)
{
    // A DXT1 image of 8x4 (two blocks) into one of 12x8 (three by two blocks).
    std::vector<uint8_t> source(16);
    // A DXT1 block of 4x4 pixels takes 8 bytes. Distinct values show which block ended up where.
    for (int i = 0; i < 16; ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(48, 0xEE);
    // Each destination row holds three blocks, 24 bytes. The source fills the first 16 of row 0;
    // with the last argument true, the remaining 8 and all 24 of row 1 are cleared.
    BlitCompressedImage(kTexFormatDXT1, source.data(), 8, 4, destination.data(), 12, 8, true);
    EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + 16), source);
    EXPECT_EQ(std::vector<uint8_t>(destination.begin() + 16, destination.end()), std::vector<uint8_t>(32, 0));

    // A narrower, shorter destination takes what fits and nothing past its end.
    std::vector<uint8_t> narrow(8 + 4, 0xEE);
    BlitCompressedImage(kTexFormatDXT1, source.data(), 8, 4, narrow.data(), 4, 4, true);
    EXPECT_EQ(std::vector<uint8_t>(narrow.begin(), narrow.begin() + 8),
              std::vector<uint8_t>(source.begin(), source.begin() + 8));
    // The four bytes behind the only block serve as a guard against writing too far.
    EXPECT_EQ(std::vector<uint8_t>(narrow.begin() + 8, narrow.end()), std::vector<uint8_t>(4, 0xEE));

    std::vector<uint8_t> kept(48, 0xEE);
    // With the last argument false, blocks the source does not cover keep their old bytes.
    BlitCompressedImage(kTexFormatDXT1, source.data(), 8, 4, kept.data(), 12, 8, false);
    EXPECT_EQ(kept[16], 0xEE);

    std::vector<uint8_t> dxt5(32 * 2, 0);
    ConvertDXT1BlocksToDXT5(source.data(), 8, 4, dxt5.data(), 8);
    // A DXT5 block is 16 bytes: 8 of alpha, then the same 8 colour bytes as in DXT1. Alpha bytes
    // that are all 0xFF decode to 255 for every pixel.
    EXPECT_EQ(std::vector<uint8_t>(dxt5.begin(), dxt5.begin() + 8), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(std::vector<uint8_t>(dxt5.begin() + 8, dxt5.begin() + 16),
              std::vector<uint8_t>(source.begin(), source.begin() + 8));
    // The second block starts at 16, so its colour half is at 24.
    EXPECT_EQ(std::vector<uint8_t>(dxt5.begin() + 24, dxt5.begin() + 32),
              std::vector<uint8_t>(source.begin() + 8, source.end()));
}
} // namespace
