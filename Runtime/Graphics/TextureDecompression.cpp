#include "Runtime/Graphics/TextureDecompression.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// ---- PVRTC ----------------------------------------------------------------------------
//
// Each block carries two low-resolution colours (A and B) and a modulation
// value per pixel. A pixel's A and B come from bilinear interpolation of
// the four blocks around it, so decoding walks 2x2 neighbourhoods of blocks;
// consecutive pixels share one until they cross a block centre. Every block
// is unpacked once, up front, and a neighbourhood is four pointers into
// them, gathered again only when the run of pixels that shares it ends.

const int kStandardWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

// Red, green and blue in 5 bits, alpha in 4.
struct PVRTCColor
{
    int channels[4];
};

PVRTCColor UnpackPVRTCColor(uint32_t value, bool isColorA)
{
    PVRTCColor color;
    int* c = color.channels;
    if (value & 0x8000)
    {
        c[0] = (value >> 10) & 31;
        c[1] = (value >> 5) & 31;
        c[2] = value & 31;
        if (isColorA)
            c[2] |= c[2] >> 4;
        c[3] = 15;
    }
    else
    {
        const int red = (value >> 8) & 15;
        const int green = (value >> 4) & 15;
        c[0] = (red << 1) | (red >> 3);
        c[1] = (green << 1) | (green >> 3);
        c[2] = int(value & 15) << 1;
        c[2] |= isColorA ? c[2] >> 3 : c[2] >> 4;
        c[3] = (value >> 11) & 0xE;
    }
    return color;
}

// One block, unpacked: its two colours and the modulation value and mode of
// each of its 4 x blockWidth pixels.
struct PVRTCBlock
{
    PVRTCColor colorA;
    PVRTCColor colorB;
    uint8_t values[4][8];
    uint8_t modes[4][8];
};

uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void UnpackModulation(uint32_t modulation, uint32_t colorWord, bool twoBit, PVRTCBlock& out)
{
    const int blockWidth = twoBit ? 8 : 4;
    const uint8_t mode = uint8_t(colorWord & 1);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < blockWidth; ++x)
        {
            uint8_t& value = out.values[y][x];
            out.modes[y][x] = mode;
            if (!twoBit)
            {
                value = uint8_t(modulation & 3);
                modulation >>= 2;
            }
            else if (mode == 0)
            {
                value = (modulation & 1) ? 3 : 0;
                modulation >>= 1;
            }
            else if (((x ^ y) & 1) == 0)
            {
                value = uint8_t(modulation & 3);
                modulation >>= 2;
            }
            else
            {
                value = 0;
            }
        }
    }
}

// Blocks are stored in Morton order: the low bits of the two coordinates
// interleave (row bits even, column bits odd) up to the shorter grid side,
// and the longer side's remaining bits sit above them.
uint32_t TwiddledBlockIndex(uint32_t column, uint32_t row, uint32_t columns, uint32_t rows)
{
    const uint32_t shorter = std::min(columns, rows);
    uint32_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < shorter; bit <<= 1, ++shift)
    {
        if (row & bit)
            index |= 1u << (2 * shift);
        if (column & bit)
            index |= 1u << (2 * shift + 1);
    }
    const uint32_t rest = columns > rows ? column >> shift : row >> shift;
    return index | (rest << (2 * shift));
}

// Every block of the image unpacked once, in grid order (row by row).
struct PVRTCGrid
{
    bool twoBit;
    uint32_t columns;
    uint32_t rows;
    std::vector<PVRTCBlock> blocks;

    PVRTCGrid(const uint8_t* source, bool isTwoBit, uint32_t columnCount, uint32_t rowCount)
        : twoBit(isTwoBit), columns(columnCount), rows(rowCount), blocks(size_t(columnCount) * rowCount)
    {
        const uint32_t blockCount = columns * rows;
        for (uint32_t row = 0; row < rows; ++row)
        {
            for (uint32_t column = 0; column < columns; ++column)
            {
                // The grid's sides are powers of two, so the index stays below
                // the block count; the mask keeps it there regardless.
                const uint32_t index = TwiddledBlockIndex(column, row, columns, rows) & (blockCount - 1);
                const uint8_t* data = source + size_t(index) * 8;
                const uint32_t modulation = ReadLittleEndian32(data);
                const uint32_t colorWord = ReadLittleEndian32(data + 4);
                PVRTCBlock& block = blocks[size_t(row) * columns + column];
                block.colorA = UnpackPVRTCColor(colorWord & 0xFFFE, true);
                block.colorB = UnpackPVRTCColor(colorWord >> 16, false);
                UnpackModulation(modulation, colorWord, twoBit, block);
            }
        }
    }
};

// The 2x2 blocks around a run of pixels, [row][column]; the image wraps.
// Lanes 0-3 are colour A's red, green, blue and alpha, lanes 4-7 colour B's.
const int kColorLanes = 8;

struct PVRTCNeighbourhood
{
    const PVRTCBlock* blocks[2][2];
    // Per lane: the top-left corner times the scale and the step towards the
    // top-right corner; the same for the bottom row.
    int top[kColorLanes];
    int topStep[kColorLanes];
    int bottom[kColorLanes];
    int bottomStep[kColorLanes];
    int blockWidthShift;

    // The modulation cell at (row 0-7, column 0-15) of the neighbourhood.
    uint8_t Value(int row, int column) const
    {
        return blocks[row >> 2][column >> blockWidthShift]->values[row & 3][column & ((1 << blockWidthShift) - 1)];
    }
    uint8_t Mode(int row, int column) const
    {
        return blocks[row >> 2][column >> blockWidthShift]->modes[row & 3][column & ((1 << blockWidthShift) - 1)];
    }
};

void GatherNeighbourhood(const PVRTCGrid& grid, uint32_t column, uint32_t row, PVRTCNeighbourhood& out)
{
    out.blockWidthShift = grid.twoBit ? 3 : 2;
    for (int i = 0; i < 2; ++i)
    {
        for (int j = 0; j < 2; ++j)
        {
            const uint32_t blockColumn = (column + j) & (grid.columns - 1);
            const uint32_t blockRow = (row + i) & (grid.rows - 1);
            const PVRTCBlock* block = &grid.blocks[size_t(blockRow) * grid.columns + blockColumn];
            out.blocks[i][j] = block;
        }
    }
    const int scale = grid.twoBit ? 8 : 4;
    for (int lane = 0; lane < kColorLanes; ++lane)
    {
        const bool isB = lane >= 4;
        const int k = lane & 3;
        const int p = (isB ? out.blocks[0][0]->colorB : out.blocks[0][0]->colorA).channels[k];
        const int q = (isB ? out.blocks[0][1]->colorB : out.blocks[0][1]->colorA).channels[k];
        const int r = (isB ? out.blocks[1][0]->colorB : out.blocks[1][0]->colorA).channels[k];
        const int s = (isB ? out.blocks[1][1]->colorB : out.blocks[1][1]->colorA).channels[k];
        out.top[lane] = p * scale;
        out.topStep[lane] = q - p;
        out.bottom[lane] = r * scale;
        out.bottomStep[lane] = s - r;
    }
}

// Colours A and B at local position (u, v), widened to 8 bits: colour
// channels lose the scale's extra bits and gain their top bits again; alpha
// keeps one more bit at 4 bits per pixel. Constant shifts per lane kind keep
// the loop free of per-lane shift counts, so it vectorises.
const bool kAlphaLane[kColorLanes] = {false, false, false, true, false, false, false, true};

template <bool TwoBit> void InterpolateEnds(const PVRTCNeighbourhood& n, int u, int v, int out[kColorLanes])
{
    const int colorShift = TwoBit ? 2 : 1;
    const int alphaShift = TwoBit ? 1 : 0;
    for (int lane = 0; lane < kColorLanes; ++lane)
    {
        const int top = n.top[lane] + u * n.topStep[lane];
        const int bottom = n.bottom[lane] + u * n.bottomStep[lane];
        const int sum = top * 4 + v * (bottom - top);
        const int c = kAlphaLane[lane] ? sum >> alphaShift : sum >> colorShift;
        out[lane] = c + (kAlphaLane[lane] ? c >> 4 : c >> 5);
    }
}

int ModulationWeight(const PVRTCNeighbourhood& n, int row, int column, bool twoBit, bool& outTransparent)
{
    outTransparent = false;
    const int value = n.Value(row, column);
    if (n.Mode(row, column) == 0)
        return kStandardWeights[value];
    if (!twoBit)
    {
        outTransparent = value == 2;
        return kPunchThroughWeights[value];
    }
    if (((row ^ column) & 1) == 0)
        return kStandardWeights[value];
    return (kStandardWeights[n.Value(row - 1, column)] + kStandardWeights[n.Value(row + 1, column)] +
            kStandardWeights[n.Value(row, column - 1)] + kStandardWeights[n.Value(row, column + 1)] + 2) /
           4;
}

// ---- ETC1 ---------------------------------------------------------------------------------

const int kETC1Modifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

void DecompressETC1Image(const uint8_t* source, int width, int height, int destinationWidth, int destinationHeight,
                         uint8_t* destination)
{
    const int columns = (width + 3) / 4;
    const int rows = (height + 3) / 4;
    uint8_t edge[4 * 4 * 4];
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column, source += 8)
        {
            const uint32_t word0 = (uint32_t(source[0]) << 24) | (uint32_t(source[1]) << 16) |
                                   (uint32_t(source[2]) << 8) | uint32_t(source[3]);
            const uint32_t word1 = (uint32_t(source[4]) << 24) | (uint32_t(source[5]) << 16) |
                                   (uint32_t(source[6]) << 8) | uint32_t(source[7]);
            if (4 * column + 4 <= destinationWidth && 4 * row + 4 <= destinationHeight)
            {
                DecompressETC1Block(word0, word1, destination, destinationWidth, column, row);
                continue;
            }
            // A block over the destination's edge would spill into the next
            // row or past the end: decode aside and keep what fits.
            DecompressETC1Block(word0, word1, edge, 4, 0, 0);
            const int visibleWidth = std::min(4, destinationWidth - 4 * column);
            const int visibleHeight = std::min(4, destinationHeight - 4 * row);
            for (int y = 0; y < visibleHeight; ++y)
                std::memcpy(destination + (size_t(4 * row + y) * destinationWidth + 4 * column) * 4, edge + y * 16,
                            size_t(std::max(visibleWidth, 0)) * 4);
        }
    }
}

template <bool TwoBit>
void DecodePVRTCImage(const uint8_t* source, int width, int height, int destinationWidth, uint8_t* destination)
{
    const int blockWidth = TwoBit ? 8 : 4;
    const PVRTCGrid grid(source, TwoBit, uint32_t(std::max(width / blockWidth, 2)), uint32_t(std::max(height / 4, 2)));
    PVRTCNeighbourhood neighbourhood = {};
    uint32_t unpackedColumn = UINT32_MAX;
    uint32_t unpackedRow = UINT32_MAX;
    const uint32_t xMask = uint32_t(width - 1);
    const uint32_t yMask = uint32_t(height - 1);
    for (int y = 0; y < height; ++y)
    {
        const uint32_t blockRow = ((uint32_t(y) - 2) & yMask) / 4;
        const int v = (y + 2) % 4;
        const int row = (y & 3) | ((~y & 2) << 1);
        uint8_t* out = destination + size_t(y) * destinationWidth * 4;
        for (int x = 0; x < width; ++x, out += 4)
        {
            const uint32_t blockColumn = ((uint32_t(x) - blockWidth / 2) & xMask) / blockWidth;
            if (blockColumn != unpackedColumn || blockRow != unpackedRow)
            {
                GatherNeighbourhood(grid, blockColumn, blockRow, neighbourhood);
                unpackedColumn = blockColumn;
                unpackedRow = blockRow;
            }
            const int u = (x + blockWidth / 2) % blockWidth;
            int ends[kColorLanes];
            InterpolateEnds<TwoBit>(neighbourhood, u, v, ends);
            const int column = TwoBit ? (x & 7) | ((~x & 4) << 1) : (x & 3) | ((~x & 2) << 1);
            bool transparent = false;
            const int weight = ModulationWeight(neighbourhood, row, column, TwoBit, transparent);
            for (int k = 0; k < 4; ++k)
                out[k] = uint8_t((ends[k] * 8 + weight * (ends[k + 4] - ends[k])) >> 3);
            if (transparent)
                out[3] = 0;
        }
    }
}
} // namespace

bool DecompressPVRTC(const uint8_t* source, int width, int height, bool twoBitsPerPixel, int destinationWidth,
                     uint8_t* destination)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorString(FormatString("PVRTC image of %dx%d cannot be decoded: its sides must be powers of two", width,
                                 height));
        return false;
    }
    if (twoBitsPerPixel)
        DecodePVRTCImage<true>(source, width, height, destinationWidth, destination);
    else
        DecodePVRTCImage<false>(source, width, height, destinationWidth, destination);
    return true;
}

void DecompressETC1Block(uint32_t word0, uint32_t word1, uint8_t* destination, int destinationWidth, int x, int y)
{
    const bool differential = (word0 & 2) != 0;
    const bool flipped = (word0 & 1) != 0;
    int base[2][3];
    for (int c = 0; c < 3; ++c)
    {
        if (differential)
        {
            const int first = (word0 >> (27 - 8 * c)) & 31;
            const int delta = int(((word0 >> (24 - 8 * c)) & 7) ^ 4) - 4;
            // A sum outside 5 bits is not valid data; it wraps as a 5-bit adder would.
            const int second = (first + delta) & 31;
            base[0][c] = (first << 3) | (first >> 2);
            base[1][c] = (second << 3) | (second >> 2);
        }
        else
        {
            base[0][c] = int((word0 >> (28 - 8 * c)) & 15) * 17;
            base[1][c] = int((word0 >> (24 - 8 * c)) & 15) * 17;
        }
    }
    const int tables[2] = {int((word0 >> 5) & 7), int((word0 >> 2) & 7)};
    for (int px = 0; px < 4; ++px)
    {
        for (int py = 0; py < 4; ++py)
        {
            const int pixel = px * 4 + py;
            const int subBlock = flipped ? (py >= 2) : (px >= 2);
            const bool negative = ((word1 >> (16 + pixel)) & 1) != 0;
            const bool large = ((word1 >> pixel) & 1) != 0;
            const int magnitude = kETC1Modifiers[tables[subBlock]][large ? 1 : 0];
            const int modifier = negative ? -magnitude : magnitude;
            uint8_t* out = destination + (size_t(4 * y + py) * destinationWidth + size_t(4 * x + px)) * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(std::clamp(base[subBlock][c] + modifier, 0, 255));
            out[3] = 255;
        }
    }
}

int64_t GetDecompressedBufferSize(int width, int height)
{
    const int64_t blockWidth = (int64_t(std::max(width, 4)) + 3) / 4 * 4;
    const int64_t blockHeight = (int64_t(std::max(height, 4)) + 3) / 4 * 4;
    return blockWidth * blockHeight * 4;
}

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destinationWidth,
                                   int destinationHeight, uint8_t* destination)
{
    const bool pvrtc = IsPVRTCFormat(format);
    if (!pvrtc && format != kTexFormatETC_RGB4)
        return false;
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationWidth < width ||
        destinationHeight < height)
    {
        ErrorString(FormatString("Cannot decode a %dx%d image of format %d into a %dx%d destination", width, height,
                                 format, destinationWidth, destinationHeight));
        return false;
    }
    if (pvrtc)
    {
        const bool twoBit = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
        return DecompressPVRTC(source, width, height, twoBit, destinationWidth, destination);
    }
    DecompressETC1Image(source, width, height, destinationWidth, destinationHeight, destination);
    return true;
}
