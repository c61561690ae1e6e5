#pragma once
// The engine's CPU pixel buffer: a rectangle of pixels in one TextureFormat.
// ImageReference points into memory it does not own (a texture's buffer, a
// mip level, a sub-rectangle); Image owns its buffer. Rows are addressed
// through row bytes, so a reference into a larger buffer is processed in
// place. Rows run bottom to top in memory, as everywhere in the engine.

#include "Runtime/Math/Color.h"

#include <cstdint>

// How BlitImage and ReformatImage treat a size difference.
enum ImageBlitMode
{
    kImageBlitCopy = 0,     // no scaling: copy the part both cover, at the top-left
    kImageBlitNearest = 1,  // scale with nearest-neighbour sampling
    kImageBlitBilinear = 2, // scale with bilinear filtering when the formats match
};

class ImageReference
{
public:
    ImageReference() = default;
    // Keeps no data unless width > 0, height > 0 and format is 1-8.
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + int64_t(y) * m_RowBytes; }

    // A reference to the sub-rectangle, clamped to the image; an image
    // without data gives an empty reference of the same format.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    // Fills the whole image with one colour. Nothing happens without data.
    void ClearImage(const ColorRGBA32& color);

protected:
    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    // Allocates one spare pixel past the end; contents are undefined. With
    // invalid arguments, or a size past 32 bits, the image stays empty.
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Moving hands the buffer over; the source is left empty.
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // Blits the pixels into a new buffer of the new size and format, with
    // mode; equal values keep the very same buffer.
    void ReformatImage(int width, int height, int format, int mode);

private:
    void Allocate(int width, int height, int format);
    void Swap(Image& other) noexcept;
};

// Converts and copies src into dst (see ImageBlitMode). Nothing happens when
// either has no data; float formats are refused with a logged error.
void BlitImage(const ImageReference& dst, const ImageReference& src, int mode);

// The image holds a sourceWidth x sourceHeight picture at its top-left; the
// rest of each row repeats the row's last picture pixel and the rows above
// the picture repeat its last row.
void PadImageBorder(const ImageReference& image, int sourceWidth, int sourceHeight);

// The buffer holds level 0 and room for the whole chain; each next level is
// written behind the current one by a bilinear blit.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int format);

// wrapMode: 0 repeat, 1 clamp.
int WrapCoordinate(int x, int size, int wrapMode);
int RepeatCoordinate(int x, int size);

// Writes one script colour (converted per channel) at (x, y), wrapping
// coordinates outside the image. ARGB32, RGBA32, RGB24 and Alpha8 only.
void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color);

// Writes blockWidth x blockHeight colours row by row from (x, y). Reports
// whether it wrote; every refusal is logged.
bool SetImagePixelBlock(uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y,
                        int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors);

// Copies compressed data block row by block row into a destination with its
// own row length; zeroFill clears what the source does not cover.
void BlitCompressedImage(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                         int dstHeight, bool zeroFill);

// Every 8-byte DXT1 block becomes a 16-byte DXT5 block with opaque alpha.
void ConvertDXT1BlocksToDXT5(const uint8_t* src, int width, int height, uint8_t* dst, int dstWidth);
