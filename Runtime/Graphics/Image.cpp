/*
 * Copies, converts, pads, shrinks and writes pixels in CPU memory. Blits and clears turn an
 * ImageReference into a PixelRect and leave the work on each format to the pixel converter, while
 * script colours go through WriteColor. An Image gets its buffer in Allocate and afterwards
 * changes it only by swapping, so each buffer keeps one owner. A null data pointer marks an empty
 * image, on which blits, clears and pixel writes do nothing. The compressed formats have their own
 * functions, which move whole blocks instead of pixels.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Graphics/PixelConverter.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
const char* const kUnsupportedPixelFormat = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// A range test, so it relies on the numeric order of the format constants.
bool IsImageFormat(int format)
{
    return format >= kTexFormatAlpha8 && format <= kTexFormatRGB24Variant;
}

PixelRect ToPixelRect(const ImageReference& image)
{
    return {image.GetFormat(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(), image.GetImageData()};
}

// Narrower than IsImageFormat: an image can exist in a format, such as RGB24Variant, that script
// colours cannot be written to.
bool CanWriteColor(int format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatRGB24 ||
           format == kTexFormatAlpha8;
}

// False for formats that script colours cannot be written to; the pixel
// converter packs the ones that can.
bool WriteColor(uint8_t* pixel, int format, const ColorRGBA32& color)
{
    if (!CanWriteColor(format))
        return false;
    const uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    PackPixelsFromRGBA32(rgba, 1, format, pixel);
    return true;
}

// How a compressed format's image is laid out in memory, as the storage rule
// sizes it: blocks of width x height pixels, bytes each, over at least
// minimumWidth x minimumHeight pixels (PVRTC's images are never smaller).
struct CompressedBlockLayout
{
    int width;
    int height;
    int bytes;
    int minimumWidth;
    int minimumHeight;
};

// A 4-bit PVRTC image has at least 8 x 8 pixels, which is 2 x 2 blocks or 32 bytes; the 2-bit one
// reaches the same 32 bytes with 16 x 8. Formats not named here fall through to 4 x 4 blocks of 16
// bytes, so callers must pass compressed formats only.
CompressedBlockLayout GetCompressedBlockLayout(int format)
{
    TextureBlockSize tiled;
    if (GetTextureBlockSize(format, tiled))
        return {tiled.width, tiled.height, 32, 1, 1};
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return {4, 4, 8, 8, 8};
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return {8, 4, 8, 16, 8};
    const bool eightBytes = format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4;
    return {4, 4, eightBytes ? 8 : 16, 1, 1};
}
} // namespace

// --- ImageReference -------------------------------------------------------------

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // Size and format are kept even when the data is refused, so test GetImageData, not the width,
    // to learn whether there are pixels.
    if (width > 0 && height > 0 && IsImageFormat(format))
        m_Image = static_cast<uint8_t*>(data);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    ImageReference clipped;
    clipped.m_Format = m_Format;
    if (m_Image == nullptr)
        return clipped;
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The sum is made in 64 bits so that a huge width cannot overflow. In an image 100 wide, x =
    // 90 and width = 20 give min(110, 100) - 90 = 10, and a negative width gives 0. As x is
    // clamped first, x = -5 with width = 20 starts at 0 and stays 20 wide.
    clipped.m_Width = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(x) + width, m_Width) - x));
    clipped.m_Height = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(y) + height, m_Height) - y));
    clipped.m_RowBytes = m_RowBytes;
    // The parent's memory is shared, so the result must not outlive it. An area clipped away
    // completely still has a non-null pointer; only its zero width or height shows that it is
    // empty.
    clipped.m_Image = m_Image + int64_t(x) * GetBytesFromTextureFormat(m_Format) + int64_t(y) * m_RowBytes;
    return clipped;
}

void ImageReference::ClearImage(const ColorRGBA32& color)
{
    if (m_Image == nullptr)
        return;
    const uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    FillPixelRect(ToPixelRect(*this), rgba);
}

// --- Image ------------------------------------------------------------------------

Image::Image(int width, int height, int format)
{
    Allocate(width, height, format);
}

Image::~Image()
{
    delete[] m_Image;
}

Image::Image(Image&& other) noexcept
{
    // The members of this object start at their empty defaults, and the swap hands those to the
    // source.
    Swap(other);
}

Image& Image::operator=(Image&& other) noexcept
{
    // The old buffer ends up in taken and is freed when this call returns. Assigning an image to
    // itself works too: the buffer moves out and comes back.
    Image taken(std::move(other));
    Swap(taken);
    return *this;
}

// Has to cover each field of the reference, or a buffer would move without its matching size or
// format.
void Image::Swap(Image& other) noexcept
{
    std::swap(m_Format, other.m_Format);
    std::swap(m_Width, other.m_Width);
    std::swap(m_Height, other.m_Height);
    std::swap(m_RowBytes, other.m_RowBytes);
    std::swap(m_Image, other.m_Image);
}

// Overwrites m_Image without freeing it, so it may run only on an object that holds no buffer yet,
// as in the constructor.
void Image::Allocate(int width, int height, int format)
{
    m_Format = format;
    m_Width = 0;
    m_Height = 0;
    m_RowBytes = 0;
    m_Image = nullptr;
    if (width <= 0 || height <= 0 || !IsImageFormat(format))
        return;
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    // The first term is the spare pixel. The product is made in 64 bits: 40000 x 40000 at four
    // bytes a pixel comes to 6,400,000,004 and is refused instead of wrapping to a small size.
    const int64_t size = bytesPerPixel + int64_t(width) * height * bytesPerPixel;
    if (!FitsInt32Size(size))
    {
        ErrorString(FormatString("Image of %dx%d in format %d is too large", width, height, format));
        return;
    }
    m_Width = width;
    m_Height = height;
    m_RowBytes = width * bytesPerPixel;
    m_Image = new uint8_t[size_t(size)];
}

void Image::ReformatImage(int width, int height, int format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    Image reformatted(width, height, format);
    // If the new image could not be allocated, this does nothing and the swap still happens, so
    // the old pixels are lost and the image is left empty.
    BlitImage(reformatted, *this, mode);
    Swap(reformatted);
}

// --- Free operations ------------------------------------------------------------------

void BlitImage(const ImageReference& dst, const ImageReference& src, int mode)
{
    if (dst.GetImageData() == nullptr || src.GetImageData() == nullptr)
        return;
    ConvertPixelRect(ToPixelRect(dst), ToPixelRect(src), mode);
}

void PadImageBorder(const ImageReference& image, int sourceWidth, int sourceHeight)
{
    uint8_t* data = image.GetImageData();
    const int bytesPerPixel = GetBytesFromTextureFormat(image.GetFormat());
    if (data == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    sourceWidth = std::min(sourceWidth, image.GetWidth());
    sourceHeight = std::min(sourceHeight, image.GetHeight());
    // Counts the pixels only, not the row bytes, so padding rows of a clipped reference leaves its
    // neighbours in the larger buffer alone.
    const size_t rowLength = size_t(image.GetWidth()) * bytesPerPixel;
    for (int y = 0; y < sourceHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + size_t(sourceWidth - 1) * bytesPerPixel;
        for (int x = sourceWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + size_t(x) * bytesPerPixel, last, bytesPerPixel);
    }
    // Has to follow the loop above, which completes the right side of this row. For a 3 x 3
    // picture in a 4 x 4 image, column 3 first repeats column 2 in rows 0 to 2, then row 3 copies
    // the whole of row 2.
    const uint8_t* lastRow = image.GetRowPtr(sourceHeight - 1);
    for (int y = sourceHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, rowLength);
}

void CreateMipMap(uint8_t* data, int width, int height, int depth, int format)
{
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    if (data == nullptr || bytesPerPixel == 0)
        return;
    const int levels = CalculateMipMapCount(width, height, depth);
    for (int level = 0; level < levels - 1; ++level)
    {
        // The shorter side stops at 1 while the longer one goes on halving: 8 x 2 becomes 4 x 1, 2
        // x 1 and 1 x 1.
        const int nextWidth = std::max(1, width / 2);
        const int nextHeight = std::max(1, height / 2);
        // For an 8 x 8 RGB24 image of depth 1, level 0 takes 192 bytes and level 1 takes 48, so
        // level 1 starts at byte 192 and level 2 at byte 240.
        uint8_t* next = data + int64_t(width) * height * depth * bytesPerPixel;
        ImageReference current(width, height, width * bytesPerPixel, format, data);
        ImageReference smaller(nextWidth, nextHeight, nextWidth * bytesPerPixel, format, next);
        BlitImage(smaller, current, kImageBlitBilinear);
        data = next;
        width = nextWidth;
        height = nextHeight;
    }
}

int WrapCoordinate(int x, int size, int wrapMode)
{
    if (wrapMode == 0)
    {
        if (size == 0)
            return 0;
        int64_t wide = x;
        // The remainder of a negative number is negative in C++, so enough whole sizes are added
        // first. With size 4, x = -9 gives -9 / 4 = -2, adds 4 * 3 = 12 and ends at 3.
        if (wide < 0)
            wide += int64_t(size) * (1 - wide / size);
        return int(wide % size);
    }
    // Any mode other than 0 clamps. An empty size is caught here, as size - 1 would give -1.
    if (size <= 0 || x < 0)
        return 0;
    return x > size - 1 ? size - 1 : x;
}

int RepeatCoordinate(int x, int size)
{
    return WrapCoordinate(x, size, 0);
}

void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    if (image.GetImageData() == nullptr)
        return;
    if (x < 0 || x >= image.GetWidth() || y < 0 || y >= image.GetHeight())
    {
        x = WrapCoordinate(x, image.GetWidth(), wrapMode);
        y = WrapCoordinate(y, image.GetHeight(), wrapMode);
    }
    const int format = image.GetFormat();
    uint8_t* pixel = image.GetRowPtr(y) + int64_t(x) * GetBytesFromTextureFormat(format);
    if (!WriteColor(pixel, format, ColorRGBA32::FromColorRGBAf(color)))
        ErrorString(kUnsupportedPixelFormat);
}

// All checks come before the first write, so a refused call leaves the image unchanged. Unlike
// SetImagePixel, it does not wrap coordinates, and it expects rows packed without padding.
bool SetImagePixelBlock(uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int blockWidth,
                        int blockHeight, int colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedPixelFormat);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is made in 64 bits, as 65536 x 65536 would wrap to 0 in 32 bits and pass. Extra
    // colours are allowed and left unread.
    if (int64_t(blockWidth) * blockHeight > colorCount || colors == nullptr)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > imageWidth || int64_t(y) + blockHeight > imageHeight)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    if (data == nullptr || !CanWriteColor(format))
    {
        ErrorString(kUnsupportedPixelFormat);
        return false;
    }
    const int64_t rowBytes = int64_t(imageWidth) * bytesPerPixel;
    for (int row = 0; row < blockHeight; ++row)
    {
        uint8_t* pixel = data + (int64_t(y) + row) * rowBytes + int64_t(x) * bytesPerPixel;
        for (int column = 0; column < blockWidth; ++column, pixel += bytesPerPixel)
            WriteColor(pixel, format, ColorRGBA32::FromColorRGBAf(*colors++));
    }
    return true;
}

void BlitCompressedImage(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                         int dstHeight, bool zeroFill)
{
    if (src == nullptr || dst == nullptr)
        return;
    const CompressedBlockLayout block = GetCompressedBlockLayout(format);
    // Small PVRTC levels occupy more memory than their pixel size suggests, so the sizes are
    // raised before the blocks are counted.
    srcWidth = std::max(srcWidth, block.minimumWidth);
    srcHeight = std::max(srcHeight, block.minimumHeight);
    dstWidth = std::max(dstWidth, block.minimumWidth);
    dstHeight = std::max(dstHeight, block.minimumHeight);
    // Rounds up because a partly covered block is stored whole: 10 pixels in blocks 4 wide take 3
    // columns.
    const int srcColumns = (srcWidth + block.width - 1) / block.width;
    const int srcRows = (srcHeight + block.height - 1) / block.height;
    const int dstColumns = (dstWidth + block.width - 1) / block.width;
    const int dstRows = (dstHeight + block.height - 1) / block.height;
    const size_t srcRowBytes = size_t(std::max(srcColumns, 0)) * block.bytes;
    const size_t dstRowBytes = size_t(std::max(dstColumns, 0)) * block.bytes;
    // A destination narrower or shorter than the source keeps only what fits.
    const size_t copied = std::min(srcRowBytes, dstRowBytes);
    const int rows = std::min(srcRows, dstRows);
    for (int row = 0; row < rows; ++row)
    {
        uint8_t* dstRow = dst + size_t(row) * dstRowBytes;
        std::memcpy(dstRow, src + size_t(row) * srcRowBytes, copied);
        // For DXT1 from 8 x 8 to 16 x 16, a source row has 16 bytes and a destination row 32, so
        // 16 are copied and 16 cleared in each of two rows; the last two rows are cleared below.
        // Without zeroFill those bytes keep their old content.
        if (zeroFill)
            std::memset(dstRow + copied, 0, dstRowBytes - copied);
    }
    if (zeroFill && dstRows > rows)
        std::memset(dst + size_t(std::max(rows, 0)) * dstRowBytes, 0, size_t(dstRows - std::max(rows, 0)) * dstRowBytes);
}

void ConvertDXT1BlocksToDXT5(const uint8_t* src, int width, int height, uint8_t* dst, int dstWidth)
{
    const int rows = (height + 3) / 4;
    const int columns = (width + 3) / 4;
    // The source is read as tightly packed blocks, while the destination steps by its own width.
    // dstWidth must therefore cover at least as many blocks as width; blocks beyond the source are
    // not written.
    const size_t dstRowBytes = size_t((dstWidth + 3) / 4) * 16;
    for (int row = 0; row < rows; ++row)
    {
        uint8_t* out = dst + size_t(row) * dstRowBytes;
        for (int column = 0; column < columns; ++column, src += 8, out += 16)
        {
            // This is the alpha half of a DXT5 block: both end values are 255 and each index is 7,
            // which stands for 255 when the end values are equal.
            std::memset(out, 0xFF, 8);
            // The colour half has the same layout in both formats, but DXT5 reads it in
            // four-colour mode whatever the order of its end colours.
            std::memcpy(out + 8, src, 8);
        }
    }
}
