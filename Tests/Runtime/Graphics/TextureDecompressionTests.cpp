// Software decoders: ETC1 blocks worked by hand, and PVRTC against a plain
// per-pixel reference written here from the format's description.

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using RGBA = std::array<int, 4>;

// Pixels are four bytes with rows packed end to end, so width is the row length of the
// destination, not of the image: the 2x2 PVRTC level below is read with width 4.
RGBA PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// ---- ETC1 ---------------------------------------------------------------------------------

// Individual mode, no flip: left half base (255, 136, 0) with table 0
// (2, 8), right half base (0, 136, 255) with table 7 (47, 183).
const uint32_t kIndividualWord0 = 0xF0880F1C;
// (0,0) -large, (2,1) -small, (3,3) +large, the rest +small.
const uint32_t kIndividualWord1 = (1u << 16) | 1u | (1u << (16 + 9)) | (1u << 15);

// Differential mode, flipped: top half 5-bit (20, 10, 31) -> (165, 82, 255)
// with table 2 (9, 29); bottom half adds (-3, +3, -1) -> (17, 13, 30) ->
// (140, 107, 247) with table 4 (18, 60).
const uint32_t kDifferentialWord0 = 0xA553FF53;
// (1,3) -large, the rest +small.
const uint32_t kDifferentialWord1 = (1u << (16 + 7)) | (1u << 7);

struct ETC1Pixel
{
    int x;
    int y;
    RGBA expected;
};

// Word 1 numbers pixels down the columns, n = x * 4 + y, with the sign in bit 16 + n and the large
// step in bit n. So (2,1) is n = 9: bit 25 set and bit 9 clear pick -47, the small step of table
// 7.
TEST(ETC1, IndividualModeSideBySideHalvesClampAtBothEnds)
{
    const ETC1Pixel cases[] = {
        {0, 0, {247, 128, 0, 255}},   // -8: blue clamps at 0
        {1, 2, {255, 138, 2, 255}},   // +2: red clamps at 255
        {2, 1, {0, 89, 208, 255}},    // -47: red clamps at 0
        {3, 3, {183, 255, 255, 255}}, // +183
        {3, 0, {47, 183, 255, 255}},  // +47
    };
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    DecompressETC1Block(kIndividualWord0, kIndividualWord1, pixels.data(), 4, 0, 0);
    for (const ETC1Pixel& c : cases)
        EXPECT_EQ(PixelAt(pixels, 4, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

// Five-bit bases widen by repeating their top bits: 17 becomes 17 << 3 | 17 >> 2 = 140. The
// flipped halves meet at y = 2, so (3,1) still uses the top base, while (0,2) gets 140 + 18 = 158,
// 107 + 18 = 125 and 247 + 18 clamped to 255.
TEST(ETC1, DifferentialModeWithNegativeDeltaAndFlippedHalves)
{
    const ETC1Pixel cases[] = {
        {0, 0, {174, 91, 255, 255}},
        {3, 1, {174, 91, 255, 255}},
        {0, 2, {158, 125, 255, 255}},
        {1, 3, {80, 47, 187, 255}},
    };
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    DecompressETC1Block(kDifferentialWord0, kDifferentialWord1, pixels.data(), 4, 0, 0);
    for (const ETC1Pixel& c : cases)
        EXPECT_EQ(PixelAt(pixels, 4, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

// ETC1 data holds each word with its top byte first, so 0xF0880F1C is stored as F0 88 0F 1C. The
// single-block tests pass the words as integers and skip this step.
void PutBigEndian(uint8_t* out, uint32_t word)
{
    out[0] = uint8_t(word >> 24);
    out[1] = uint8_t(word >> 16);
    out[2] = uint8_t(word >> 8);
    out[3] = uint8_t(word);
}

// One odd block off the diagonal tells row order from column order: stored second, it has to
// appear to the right of block 0 and not below it.
TEST(ETC1, ImagesAreBlocksRowByRowAndEdgeBlocksStayInsideTheDestination)
{
    // 8x8: four blocks; only block 1 (x 4-7, y 0-3) is the individual one.
    std::vector<uint8_t> data(4 * 8, 0);
    for (int block = 0; block < 4; ++block)
    {
        const bool individual = block == 1;
        PutBigEndian(&data[block * 8], individual ? kIndividualWord0 : kDifferentialWord0);
        PutBigEndian(&data[block * 8 + 4], individual ? kIndividualWord1 : kDifferentialWord1);
    }
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 8, 8, data.data(), 8, 8, pixels.data()));
    EXPECT_EQ(PixelAt(pixels, 8, 4, 0), (RGBA{247, 128, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 7, 3), (RGBA{183, 255, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 0, 0), (RGBA{174, 91, 255, 255}));
    // Local pixel (1,3) of block 3, the one with the large negative step, so a block mirrored or
    // shifted by a row would give another colour.
    EXPECT_EQ(PixelAt(pixels, 8, 5, 7), (RGBA{80, 47, 187, 255}));

    // 6x6 is 2x2 blocks; a destination of exactly 6x6 pixels gets the
    // visible part of the edge blocks and nothing past its end.
    std::vector<uint8_t> exact(6 * 6 * 4 + 16, 0xAB);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 6, 6, data.data(), 6, 6, exact.data()));
    EXPECT_EQ(PixelAt(exact, 6, 4, 0), (RGBA{247, 128, 0, 255}));
    // Pixel (0,1) starts at byte 24, right behind row 0. Columns 6 and 7 of block 1 would land
    // there if the edge block were written whole.
    EXPECT_EQ(PixelAt(exact, 6, 0, 1), (RGBA{174, 91, 255, 255})) << "row 1 starts clean";
    // The image ends at byte 144; the 16 bytes behind it are a guard that must keep its fill
    // value.
    for (size_t i = 6 * 6 * 4; i < exact.size(); ++i)
        EXPECT_EQ(exact[i], 0xAB);
    // Sides round up to whole blocks of four: 6 counts as 8, and 1 and 2 both count as 4.
    EXPECT_EQ(GetDecompressedBufferSize(6, 6), 8 * 8 * 4);
    EXPECT_EQ(GetDecompressedBufferSize(1, 2), 4 * 4 * 4);
}

// The formats share one destination, so the single comparison at the end covers them all: a
// refusal must come before the first write.
TEST(TextureDecompression, OtherFormatsAreNotDecodedAndTouchNothing)
{
    std::vector<uint8_t> data(64, 1);
    std::vector<uint8_t> pixels(16 * 4, 0x5A);
    for (int format : {int(kTexFormatDXT1), int(kTexFormatDXT5), int(kTexFormatATC_RGB4), int(kTexFormatRGBA32)})
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, data.data(), 4, 4, pixels.data())) << format;
    EXPECT_EQ(pixels, std::vector<uint8_t>(16 * 4, 0x5A));
}

// ---- PVRTC reference ------------------------------------------------------------------------
//
// Straight from the description, one pixel at a time: every pixel finds its
// four blocks, reads their colours and looks up each modulation value in
// the block word that holds it. Nothing is cached or shared with the decoder.

struct ReferenceImage
{
    // Not owned. It must hold columns() * rows() * 8 bytes, because Word does no bounds check.
    const uint8_t* data;
    int width;
    int height;
    bool twoBit;
    int blockWidth() const { return twoBit ? 8 : 4; }
    // At least two blocks a side, because each pixel blends a 2x2 neighbourhood of blocks. A 2x2
    // image at 4 bits gives 2 / 4 = 0, raised to 2, so 32 bytes are read.
    int columns() const { return std::max(width / blockWidth(), 2); }
    int rows() const { return std::max(height / 4, 2); }
};

// Index of a block in Z order: row bits go to the even places and column bits to the odd ones, for
// as many bits as both sides have. Block counts must be powers of two.
uint32_t Morton(int column, int row, int columns, int rows)
{
    uint32_t index = 0;
    int bit = 0;
    int size = 1;
    while (size < columns && size < rows)
    {
        index |= uint32_t((row >> bit) & 1) << (2 * bit);
        index |= uint32_t((column >> bit) & 1) << (2 * bit + 1);
        ++bit;
        size *= 2;
    }
    // The longer side's remaining bits go on top. With 4 columns and 2 rows, column 3, row 1 gives
    // 3 from the interleaved bits plus (3 >> 1) << 2 = 4, so 7. On a square grid the shift leaves
    // 0.
    const int longer = columns > rows ? column : row;
    return index + (uint32_t(longer >> bit) << (2 * bit));
}

// Word 0 of a block is its modulation data, word 1 its two colours and the mode bit, both with the
// low byte first.
uint32_t Word(const ReferenceImage& image, int column, int row, int word)
{
    const uint8_t* block = image.data + 8 * Morton(column, row, image.columns(), image.rows()) + 4 * word;
    return block[0] | (block[1] << 8) | (block[2] << 16) | (uint32_t(block[3]) << 24);
}

// Widens either colour to five bits for red, green and blue and four for alpha. Colour A is the
// low half of the word, and its bit 0 is masked off because that bit is the mode flag.
RGBA ReferenceColor(uint32_t colorWord, bool colorA)
{
    const uint32_t v = colorA ? (colorWord & 0xFFFE) : (colorWord >> 16);
    RGBA c;
    if (v & 0x8000)
    {
        c = {int(v >> 10) & 31, int(v >> 5) & 31, int(v) & 31, 15};
        // Opaque colour A has only four blue bits, left in places 1-4; the top one is copied into
        // place 0, so 30 becomes 31.
        if (colorA)
            c[2] |= c[2] >> 4;
        return c;
    }
    const int r = (v >> 8) & 15, g = (v >> 4) & 15;
    // Translucent colours have three alpha bits, kept as an even number from 0 to 14, so they do
    // not reach the opaque value 15.
    c = {(r << 1) | (r >> 3), (g << 1) | (g >> 3), int(v & 15) << 1, int(v >> 11) & 0xE};
    c[2] |= colorA ? c[2] >> 3 : c[2] >> 4;
    return c;
}

// Modulation value and mode of local pixel (lx, ly) of one block.
std::pair<int, int> ReferenceModulation(const ReferenceImage& image, int column, int row, int lx, int ly)
{
    const uint32_t modulation = Word(image, column, row, 0);
    const int mode = Word(image, column, row, 1) & 1;
    if (!image.twoBit)
        return {int(modulation >> (2 * (ly * 4 + lx))) & 3, mode};
    // At 2 bits in mode 0 each pixel has one bit, mapped to value 0 or 3: the pure colours A and
    // B.
    if (mode == 0)
        return {((modulation >> (ly * 8 + lx)) & 1) ? 3 : 0, 0};
    // In mode 1 only every other pixel is stored, like a chessboard. The 0 here is a placeholder;
    // ReferencePixel averages the neighbours instead of using it.
    if (((lx ^ ly) & 1) != 0)
        return {0, 1};
    // Two stored pixels share no index: (2,0) is 2 / 2 = 1 and (1,1) is 9 / 2 = 4, the first one
    // of row 1.
    return {int(modulation >> (2 * ((ly * 8 + lx) / 2))) & 3, 1};
}

RGBA ReferencePixel(const ReferenceImage& image, int x, int y)
{
    const int bw = image.blockWidth();
    // Colours sit at block centres, so the coordinate moves back half a block before the division.
    // The mask wraps it and works for power-of-two sides only: at x = 0 of an 8 wide 4-bit image,
    // -2 & 7 = 6 gives column 1, the last.
    const int bx = ((x - bw / 2) & (image.width - 1)) / bw;
    const int by = ((y - 2) & (image.height - 1)) / 4;
    const int u = (x + bw / 2) % bw;
    const int v = (y + 2) % 4;
    const int s = image.twoBit ? 8 : 4;

    RGBA ends[2];
    for (int which = 0; which < 2; ++which)
    {
        RGBA corner[2][2];
        // The modulo wraps the right and lower neighbours, so the image's edges blend with the
        // opposite side.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                corner[i][j] = ReferenceColor(Word(image, (bx + j) % image.columns(), (by + i) % image.rows(), 1),
                                              which == 0);
        for (int k = 0; k < 4; ++k)
        {
            // The two steps leave each channel multiplied by s * 4, which is 16 at 4 bits and 32
            // at 2 bits; nothing is rounded until the shifts below.
            const int t1 = corner[0][0][k] * s + u * (corner[0][1][k] - corner[0][0][k]);
            const int t2 = corner[1][0][k] * s + u * (corner[1][1][k] - corner[1][0][k]);
            int c = t1 * 4 + v * (t2 - t1);
            if (k < 3)
                c >>= image.twoBit ? 2 : 1;
            else if (image.twoBit)
                c >>= 1;
            // Copying the top bits down stretches the range to 255. A full colour is 31 * 16 >> 1
            // = 248, plus 248 >> 5 = 7; a full alpha is 15 * 16 = 240, plus 15.
            ends[which][k] = c + (k < 3 ? c >> 5 : c >> 4);
        }
    }

    // The pixel's place inside the neighbourhood of blocks (rows 0-7, columns 0-15).
    const int cellRow = (y & 3) | ((~y & 2) << 1);
    const int cellColumn = image.twoBit ? (x & 7) | ((~x & 4) << 1) : (x & 3) | ((~x & 2) << 1);
    auto cell = [&](int r, int c) {
        return ReferenceModulation(image, (bx + c / bw) % image.columns(), (by + r / 4) % image.rows(), c % bw, r % 4);
    };
    // Weights count eighths of the way from colour A to colour B.
    static const int standard[4] = {0, 3, 5, 8};
    static const int punchThrough[4] = {0, 4, 4, 8};
    const auto [value, mode] = cell(cellRow, cellColumn);
    int weight = standard[value];
    bool transparent = false;
    if (mode == 1 && !image.twoBit)
    {
        weight = punchThrough[value];
        transparent = value == 2;
    }
    else if (mode == 1 && ((cellRow ^ cellColumn) & 1) != 0)
    {
        // A pixel without a stored value takes the rounded mean of its four neighbours' weights:
        // 0, 3, 5 and 8 give 18 / 4 = 4. All four differ from it in parity, so none is a
        // placeholder, even across a block border.
        weight = (standard[cell(cellRow - 1, cellColumn).first] + standard[cell(cellRow + 1, cellColumn).first] +
                  standard[cell(cellRow, cellColumn - 1).first] + standard[cell(cellRow, cellColumn + 1).first] + 2) /
                 4;
    }
    RGBA out;
    for (int k = 0; k < 4; ++k)
        out[k] = (ends[0][k] * 8 + weight * (ends[1][k] - ends[0][k])) >> 3;
    if (transparent)
        out[3] = 0;
    return out;
}

struct PVRTCCase
{
    int width;
    int height;
    bool twoBit;
};

TEST(PVRTC, DecoderMatchesThePerPixelReferenceOnRandomBlocks)
{
    // The sizes give square, wide and tall block grids, so both branches of the long-side rule in
    // Morton run. 8x32 at 2 bits is one block wide and tests the two-column minimum.
    const PVRTCCase cases[] = {{8, 8, false}, {16, 8, true}, {64, 64, false}, {64, 64, true}, {32, 8, false},
                               {8, 32, true}};
    // The fixed seed makes a failure repeat with the same blocks.
    std::mt19937 random(20261213);
    for (const PVRTCCase& c : cases)
    {
        const int format = c.twoBit ? kTexFormatPVRTC_RGBA2 : kTexFormatPVRTC_RGBA4;
        std::vector<uint8_t> data(size_t(CalculateImageSize(c.width, c.height, format)));
        for (uint8_t& byte : data)
            byte = uint8_t(random());
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, c.width, c.height, data.data(), c.width, c.height,
                                                  pixels.data()));
        const ReferenceImage image = {data.data(), c.width, c.height, c.twoBit};
        int mismatches = 0;
        // Every mismatch is counted but only the first three are printed, so a broken decoder does
        // not flood the log.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (PixelAt(pixels, c.width, x, y) != ReferencePixel(image, x, y) && ++mismatches < 4)
                    ADD_FAILURE() << c.width << "x" << c.height << (c.twoBit ? " 2bpp" : " 4bpp") << " pixel " << x
                                  << ", " << y;
        EXPECT_EQ(mismatches, 0);
    }
}

// One 4-bit block repeated over an 8x8 image (2x2 blocks).
std::vector<uint8_t> UniformBlocks(uint32_t modulation, uint32_t colorWord)
{
    // With identical blocks neither block order nor interpolation changes the colours, which
    // leaves only modulation to test.
    std::vector<uint8_t> data(32);
    for (int block = 0; block < 4; ++block)
    {
        std::memcpy(&data[block * 8], &modulation, 4);
        std::memcpy(&data[block * 8 + 4], &colorWord, 4);
    }
    return data;
}

TEST(PVRTC, OpaqueAndPunchThroughBlocks)
{
    // Both colours opaque, modulation mode 0: nothing transparent.
    const uint32_t opaqueColors = 0x80008000u | (0x7C00u << 16) | 0x001Eu;
    std::vector<uint8_t> pixels(8 * 8 * 4);
    // The byte E4 holds the values 0, 1, 2, 3 from its low bits up, so each row includes value 2,
    // the one that turns transparent in mode 1.
    const std::vector<uint8_t> opaque = UniformBlocks(0xE4E4E4E4u, opaqueColors);
    ASSERT_TRUE(DecompressPVRTC(opaque.data(), 8, 8, false, 8, pixels.data()));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pixels[i * 4 + 3], 255) << i;

    // Punch-through with every value 2: transparent, colour halfway from A to B.
    const std::vector<uint8_t> punch = UniformBlocks(0xAAAAAAAAu, opaqueColors | 1u);
    ASSERT_TRUE(DecompressPVRTC(punch.data(), 8, 8, false, 8, pixels.data()));
    const RGBA colorA = {0, 0, 255, 255}; // blue 15 << 1 | 1, widened
    const RGBA colorB = {255, 0, 0, 255};
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(pixels[i * 4 + 3], 0) << i;
        // Value 2 weighs 4 eighths: 255 * 4 >> 3 = 127, the same as 255 / 2 in integers.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(pixels[i * 4 + k], (colorA[k] + colorB[k]) / 2) << i << " channel " << k;
    }
}

// The destination is wider than the level, so a decoder that wrote a whole block would overwrite
// the 0x33 fill.
TEST(PVRTC, SmallLevelsReadWholeNeighbourhoodsAndWriteOnlyTheirPixels)
{
    std::mt19937 random(7);
    std::vector<uint8_t> data(32);
    for (uint8_t& byte : data)
        byte = uint8_t(random());
    std::vector<uint8_t> pixels(4 * 4 * 4, 0x33);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 2, 2, data.data(), 4, 4, pixels.data()));
    const ReferenceImage image = {data.data(), 2, 2, false};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            if (x < 2 && y < 2)
                EXPECT_EQ(PixelAt(pixels, 4, x, y), ReferencePixel(image, x, y)) << x << ", " << y;
            else
                EXPECT_EQ(PixelAt(pixels, 4, x, y), (RGBA{0x33, 0x33, 0x33, 0x33})) << x << ", " << y;
        }
}

// Wrapping by mask needs power-of-two sides. The first call has a bad width and the second a bad
// height, so each side's check is tested alone.
TEST(PVRTC, SidesThatAreNotPowersOfTwoAreRefused)
{
    std::vector<uint8_t> data(size_t(CalculateImageSize(24, 16, kTexFormatPVRTC_RGB4)), 0xFF);
    std::vector<uint8_t> pixels(24 * 16 * 4, 0x11);
    LogCapture log;
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 24, 16, data.data(), 24, 16, pixels.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, 16, 12, data.data(), 24, 16, pixels.data()));
    EXPECT_TRUE(log.Contains("powers of two"));
    EXPECT_EQ(pixels, std::vector<uint8_t>(24 * 16 * 4, 0x11));
}
} // namespace
