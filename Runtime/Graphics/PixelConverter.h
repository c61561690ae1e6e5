#pragma once
// The pixel converter under Image: converts rows of pixels between the
// uncompressed formats 1-8 and scales rectangles with nearest or bilinear
// sampling. Every format is described by its bits per pixel and one mask per
// channel over the little-endian pixel word, so one code path serves them
// all; the working form between two formats is RGBA32. A missing alpha reads
// as opaque, missing colour channels (Alpha8) read as white. Float128 and
// formats outside 1-8 have no description and convert nothing.

#include <cstdint>

struct PixelFormatDescription
{
    int bitsPerPixel; // 0: the format is not described
    uint32_t masks[4]; // red, green, blue, alpha; 0 = the channel is absent
};

// False for formats without a description (the description is then empty).
bool DescribePixelFormat(int format, PixelFormatDescription& outDescription);

// Row converters between a described format and RGBA32 bytes. Nothing
// happens for an undescribed format.
void UnpackPixelsToRGBA32(const uint8_t* source, int format, int count, uint8_t* outRGBA);
void PackPixelsFromRGBA32(const uint8_t* rgba, int count, int format, uint8_t* outPixels);

// One rectangle of pixels, rows rowBytes apart.
struct PixelRect
{
    int format;
    int width;
    int height;
    int rowBytes;
    uint8_t* data;
};

enum PixelScaleMode
{
    kPixelCopy = 0,     // no scaling: the part both rectangles cover, at the top-left
    kPixelNearest = 1,  // scale with nearest-neighbour sampling
    kPixelBilinear = 2, // scale with bilinear filtering (same format only; else nearest)
};

// Converts and copies source into destination. False (and nothing written)
// when a format is not described; a float format logs its refusal.
bool ConvertPixelRect(const PixelRect& destination, const PixelRect& source, int mode);
// Fills the rectangle with one colour, converted to its format.
bool FillPixelRect(const PixelRect& destination, const uint8_t rgba[4]);
