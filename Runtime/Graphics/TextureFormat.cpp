/*
 * Answers questions about texture formats by number: what kind a format is, how many bytes an
 * image takes and where each mip level starts. CalculateImageSize is the base of the size
 * functions; CalculateMipMapOffset sums it over the levels, and CalculateImageMipMapSize asks for
 * the offset just past the last one. Many checks are range tests, so they depend on the order of
 * the format constants.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include "Runtime/BaseClasses/Tags.h"

#include <algorithm>

namespace
{
// Indexed by format, so it needs an entry for every value up to kTexFormatAlpha16.
const int kBytesPerPixel[] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2};

// Indexed by the distance from kTexFormatBlockFormat13, so the entries must follow the numbering
// of the formats.
const TextureBlockSize kBlockSizes[] = {{8, 8, 4},  {8, 4, 8},  {8, 4, 8},  {4, 4, 16},
                                        {4, 4, 16}, {4, 4, 16}, {4, 4, 32}, {8, 8, 4}};

// Rounds each side up to whole 4 x 4 blocks: 6 x 6 takes 4 blocks and 1 x 1 takes one.
int64_t BlockCount(int width, int height)
{
    return int64_t((width + 3) / 4) * ((height + 3) / 4);
}
} // namespace

bool IsValidTextureFormat(int format)
{
    // Values between the two ranges are rejected.
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBlockFormat20) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8);
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatBlockFormat20) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8);
}

bool IsPVRTCFormat(int format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

int GetBytesFromTextureFormat(int format)
{
    // Formats outside the table, block-compressed ones among them, give 0 because they have no
    // whole byte count per pixel.
    return format >= 0 && format <= kTexFormatAlpha16 ? kBytesPerPixel[format] : 0;
}

int64_t GetRowBytesFromWidthAndFormat(int width, int format)
{
    return int64_t(width) * GetBytesFromTextureFormat(format);
}

bool GetTextureBlockSize(int format, TextureBlockSize& outSize)
{
    if (format < kTexFormatBlockFormat13 || format > kTexFormatBlockFormat20)
        return false;
    outSize = kBlockSizes[format - kTexFormatBlockFormat13];
    return true;
}

int64_t CalculateImageSize(int width, int height, int format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        return BlockCount(width, height) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return BlockCount(width, height) * 16;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // Small images are padded to 8 x 8, or 16 x 8 at 2 bits per pixel. Both come to 32 bytes,
        // the 2 x 2 blocks that the PVRTC decoder reads at least.
        return (int64_t(std::max(width, 8)) * std::max(height, 8) * 4 + 7) / 8;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (int64_t(std::max(width, 16)) * std::max(height, 8) * 2 + 7) / 8;
    case kTexFormatETC_RGB4:
        // Whole 4x4 blocks, as the decoder and the GL read them: a side above
        // 4 that is not a multiple of 4 (a 6x6 level) still fills its last block.
        return BlockCount(width, height) * 8;
    default:
        break;
    }
    TextureBlockSize block;
    if (GetTextureBlockSize(format, block))
    {
        // Pads to whole blocks before counting bits, so a width of 10 with 8 wide blocks counts as
        // 16.
        const int64_t paddedWidth = (int64_t(width) + block.width - 1) / block.width * block.width;
        const int64_t paddedHeight = (int64_t(height) + block.height - 1) / block.height * block.height;
        return paddedWidth * paddedHeight * block.bitsPerPixel / 8;
    }
    return int64_t(width) * height * GetBytesFromTextureFormat(format);
}

int CalculateMipMapCount(int width, int height, int depth)
{
    const int largest = std::max(std::max(width, height), depth);
    // The longest side decides: 256 x 64 has 9 levels, from 256 down to 1. A size of zero counts
    // as 1.
    return 1 + HighestBit(UInt32(std::max(largest, 1)));
}

// Levels lie back to back, largest first. For a 16 x 16 DXT1 image, level 2 starts at 128 + 32 =
// 160.
int64_t CalculateMipMapOffset(int width, int height, int format, int level)
{
    if (width == 0 || height == 0)
        return 0;
    int64_t offset = 0;
    for (int i = 0; i < level; ++i)
    {
        // Shifting a 32-bit int by 32 or more is undefined, so the shift stops at 31; the sides
        // are held at 1 anyway.
        const int shift = std::min(i, 31);
        offset += CalculateImageSize(std::max(1, width >> shift), std::max(1, height >> shift), format);
    }
    return offset;
}

int64_t CalculateImageMipMapSize(int width, int height, int format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount(width, height, 1));
}

// For the formats listed, this is the width below which CalculateImageSize starts to pad.
int GetMinimumTextureMipSize(int format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatATC_RGBA8:
        return 4;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return 16;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return 8;
    default:
        return 1;
    }
}

bool IsDepthRTFormat(int renderTextureFormat)
{
    // Matches raw numbers, so renumbering the render texture formats means changing this line as
    // well.
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}
