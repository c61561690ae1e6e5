#pragma once
// Pixel formats of textures and images, and their size rules. A format is a
// plain integer, stored in files as one; the names below are the engine's
// spelling of the numbers. Sizes are computed in 64 bits: a large chain of a
// wide format passes 2^31 bytes, and the callers that keep sizes in 32-bit
// fields must refuse such a size (FitsInt32Size) rather than wrap.

#include <cstdint>

enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2, // 16-bit word: A 12-15, R 8-11, G 4-7, B 0-3
    kTexFormatRGB24 = 3,    // bytes R, G, B
    kTexFormatRGBA32 = 4,   // bytes R, G, B, A
    kTexFormatARGB32 = 5,   // bytes A, R, G, B
    kTexFormatFloat128 = 6, // four 32-bit floats R, G, B, A
    kTexFormatRGB565 = 7,   // 16-bit word: R 11-15, G 5-10, B 0-4
    kTexFormatRGB24Variant = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatBlockFormat13 = 13, // 13-20: tiled block formats with no device format
    kTexFormatBlockFormat20 = 20,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatCount = 37,
};

// Kinds of texture; the words are the texture-property messages.
enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5,
};

// 1-20 and 30-36.
bool IsValidTextureFormat(int format);
// 10-20 and 30-36.
bool IsCompressedTextureFormat(int format);
bool IsPVRTCFormat(int format);
// Bytes of one pixel of an uncompressed format; 0 for compressed and unknown ones.
int GetBytesFromTextureFormat(int format);
int64_t GetRowBytesFromWidthAndFormat(int width, int format);

// Bytes of one w x h image of the format.
int64_t CalculateImageSize(int width, int height, int format);
// 1 + floor(log2) of the largest side.
int CalculateMipMapCount(int width, int height, int depth);
// Bytes of the levels before `level`.
int64_t CalculateMipMapOffset(int width, int height, int format, int level);
// Bytes of the whole chain, CalculateMipMapCount levels.
int64_t CalculateImageMipMapSize(int width, int height, int format);
// The smallest side a compressed level is decompressed at (a whole block).
int GetMinimumTextureMipSize(int format);

// The tiled block formats 13-20: block width, height (pixels) and bits per pixel.
struct TextureBlockSize
{
    int width;
    int height;
    int bitsPerPixel;
};
// False (and nothing written) for a format outside 13-20.
bool GetTextureBlockSize(int format, TextureBlockSize& outSize);

// Render-texture formats that hold depth only (1 and 3).
bool IsDepthRTFormat(int renderTextureFormat);

inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The smallest power of two at or above value (1 for values below 2).
inline int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

inline bool FitsInt32Size(int64_t size)
{
    return size >= 0 && size <= INT32_MAX;
}
