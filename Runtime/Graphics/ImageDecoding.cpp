#include "Runtime/Graphics/ImageDecoding.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/JPEGMemorySource.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

// The decoding functions below call setjmp; between it and the library calls
// they keep only plain data, so a jump back skips no destructor.

namespace
{
void SetMessage(ImageDecodeMessage* message, const char* text)
{
    if (message != nullptr)
        std::snprintf(message->text, sizeof(message->text), "%s", text);
}

// Makes the texture hold a width x height picture of the format in image 0,
// level 0 and returns a reference to it; false when the texture cannot.
bool PrepareTextureFor(Texture2D& texture, int width, int height, int format, ImageReference& out)
{
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format ||
        texture.GetRawImageData() == nullptr)
    {
        if (!texture.InitTexture(width, height, format, texture.HasMipMap() ? kTextureInitMipMap : 0, 1))
            return false;
    }
    return texture.GetImageReference(&out, 0, 0) && out.GetWidth() == width && out.GetHeight() == height;
}

// ---- JPEG ----------------------------------------------------------------------------------

struct JPEGErrorManager
{
    jpeg_error_mgr manager;
    jmp_buf jump;
    ImageDecodeMessage* message;
};

void JPEGErrorExit(j_common_ptr decompressor)
{
    JPEGErrorManager* errors = reinterpret_cast<JPEGErrorManager*>(decompressor->err);
    char text[JMSG_LENGTH_MAX];
    errors->manager.format_message(decompressor, text);
    SetMessage(errors->message, text);
    longjmp(errors->jump, 1);
}

// Warnings (a file cut short) are kept as the message; nothing is printed.
void JPEGOutputMessage(j_common_ptr decompressor)
{
    JPEGErrorManager* errors = reinterpret_cast<JPEGErrorManager*>(decompressor->err);
    char text[JMSG_LENGTH_MAX];
    errors->manager.format_message(decompressor, text);
    SetMessage(errors->message, text);
}

// ---- PNG -----------------------------------------------------------------------------------

struct PNGMemoryReader
{
    const uint8_t* data;
    size_t left;
};

void PNGError(png_structp png, png_const_charp text)
{
    SetMessage(static_cast<ImageDecodeMessage*>(png_get_error_ptr(png)), text);
    png_longjmp(png, 1);
}

void PNGWarning(png_structp, png_const_charp) {}

// The bytes of a PNG's IDAT chunks, walked over the file's chunk list (a
// chunk cut short counts what it has).
uint64_t PNGCompressedBytes(const uint8_t* data, size_t size)
{
    uint64_t total = 0;
    for (size_t at = 8; at < size && size - at >= 8;)
    {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                                uint32_t(data[at + 3]);
        const size_t left = size - at - 8;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
            total += std::min<uint64_t>(length, left);
        if (uint64_t(length) + 4 > left)
            break;
        at += 8 + size_t(length) + 4;
    }
    return total;
}

// Deflate packs at most 1032 bytes into one: a picture whose rows (each
// with its filter byte) need more than that of the file's compressed bytes
// cannot be in it, however its header reads, and sizes no texture.
const uint64_t kMostDeflateRatio = 1032;

// What any picture may make, whatever its coding: 2048 x 2048 texels.
const uint64_t kPictureAllowance = 16u << 20;

// What a PNG may make: 16 MiB of texels, or what the flattest valid picture
// of its coded bytes at its stored bits a pixel makes (four bytes a texel for
// each pixel the inflated bytes hold), whichever is more. A 26 KB grey
// 4096 x 4096 mask and 1-, 2- and 4-bit ones are such pictures and load; a
// header claiming more pixels than its inflated bytes can hold at its depth
// costs seconds of work and hundreds of megabytes for nothing.
uint64_t PNGTexelBudget(uint64_t codedBytes, uint64_t bitsPerPixel)
{
    const uint64_t pixels = codedBytes * kMostDeflateRatio * 8 / std::max<uint64_t>(bitsPerPixel, 1);
    return std::max(kPictureAllowance, pixels * 4);
}

// A picture larger than the whole graphics-memory budget could never be
// uploaded: it is refused before its texels are made, as a valid flat
// picture of a few coded bytes may claim hundreds of megabytes of them (a
// 12 KB one-bit PNG of 10000 x 10000 is 400 MB of texels).
bool PictureFitsTheGraphicsBudget(const char* coding, uint64_t width, uint64_t height, ImageDecodeMessage* message)
{
    if (g_GfxDevice == nullptr)
        return true;
    const uint64_t texels = width * height * 4;
    const uint64_t limit = uint64_t(std::max<int64_t>(g_GfxDevice->GetMemoryBudget().GetLimit(), 0));
    if (texels <= limit)
        return true;
    char text[200];
    std::snprintf(text, sizeof(text), "%s picture of %llu x %llu would make %llu bytes of texels, more than the "
                  "%llu of the whole graphics-memory budget",
                  coding, static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(texels), static_cast<unsigned long long>(limit));
    SetMessage(message, text);
    return false;
}

// The bytes of a JPEG's entropy-coded segments (behind each start-of-scan
// header, up to the next marker that is no restart), walked over the file's
// marker segments. Comments, tables and application data count for nothing:
// they make no texel. Stray bytes between segments are passed over, as the
// decoder passes over them.
uint64_t JPEGCodedBytes(const uint8_t* data, size_t size)
{
    const auto isRestart = [](uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; };
    uint64_t total = 0;
    size_t at = 0;
    while (at + 1 < size)
    {
        if (data[at] != 0xFF || data[at + 1] == 0xFF || data[at + 1] == 0x00)
        {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == 0xD9)
            break;
        // Start of image, restarts and TEM stand alone, without a length.
        if (marker == 0xD8 || marker == 0x01 || isRestart(marker))
            continue;
        if (size - at < 2)
            break;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        at += std::min(std::max<size_t>(length, 2), size - at);
        if (marker != 0xDA)
            continue;
        const size_t start = at;
        while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0x00 && !isRestart(data[at + 1])))
            ++at;
        if (at + 1 >= size)
            at = size;
        total += at - start;
    }
    return total;
}

// The 8 x 8 blocks of all its components.
uint64_t JPEGBlocks(const jpeg_decompress_struct& decompressor)
{
    uint64_t blocks = 0;
    for (int i = 0; i < decompressor.num_components; ++i)
        blocks += uint64_t(decompressor.comp_info[i].width_in_blocks) * decompressor.comp_info[i].height_in_blocks;
    return blocks;
}

// Every 8 x 8 block of every component of a Huffman-coded JPEG takes at
// least one bit of its coded data (its DC code): the flattest picture its
// coded bytes can be. Arithmetic coding, which libjpeg 6 never read, can take
// less than a bit for many blocks and is refused. Needs the component sizes
// that reading the header sets up.
bool JPEGDataCanHoldItsPicture(const jpeg_decompress_struct& decompressor, uint64_t blocks, uint64_t codedBytes)
{
    return !decompressor.arith_code && codedBytes * 8 >= blocks;
}

// The JPEG decoder's own memory (the whole-picture coefficient arrays of
// progressive and multi-scan files): 16 MiB for any picture, and 1024 bytes
// for each byte of its entropy-coded scans, what the coefficients of the
// flattest picture those bytes hold take (128 bytes a block, at least one
// bit a block). What pictures make in texels is bounded by the same flat
// picture: the checks above that the coded data can hold the picture.
const uint64_t kPictureBytesPerCodedByte = 1024;

uint64_t JPEGDecoderMemoryBudget(uint64_t codedBytes)
{
    return std::max(kPictureAllowance, codedBytes * kPictureBytesPerCodedByte);
}

// The decoder's work: each scan visits every block of the components it
// codes, whatever its bytes hold, so a file that repeats one empty scan
// costs scans x blocks from a few bytes a scan (30,000 scans of a 2048 x 2048
// grey picture, 518 KB, took 44 s). The standard progression visits a block
// 6 times in grey and 4.7 to 5.3 times in colour, so a flat picture, which
// codes a block in a quarter of a byte, takes 8 free passes over all its
// blocks. Scripts of more scans pay with their bytes: 16 block visits for
// each coded byte, where honest photographs take 0.3 to 3.3 (our 60-scan
// test photograph: 1). At 8192 x 8192 a repeated empty scan so costs the decoder
// about half a microsecond a coded byte above the honest decode. Counted
// through the progress monitor, which libjpeg calls before it reads each
// scan's data.
const uint64_t kJPEGFreePasses = 8;
const uint64_t kJPEGBlockVisitsPerCodedByte = 16;

struct JPEGScanMeter
{
    jpeg_progress_mgr manager;
    uint64_t budget;
    uint64_t work;
    int lastScan;
};

void JPEGMeterScans(j_common_ptr common)
{
    j_decompress_ptr decompressor = reinterpret_cast<j_decompress_ptr>(common);
    JPEGScanMeter* meter = reinterpret_cast<JPEGScanMeter*>(common->progress);
    if (!common->is_decompressor || decompressor->input_scan_number == meter->lastScan)
        return;
    meter->lastScan = decompressor->input_scan_number;
    for (int i = 0; i < decompressor->comps_in_scan; ++i)
        meter->work += uint64_t(decompressor->cur_comp_info[i]->width_in_blocks) *
                       decompressor->cur_comp_info[i]->height_in_blocks;
    if (meter->work <= meter->budget)
        return;
    JPEGErrorManager* errors = reinterpret_cast<JPEGErrorManager*>(common->err);
    char text[160];
    std::snprintf(text, sizeof(text), "JPEG scan %d takes the decoder past the %llu block visits its data pays for",
                  meter->lastScan, static_cast<unsigned long long>(meter->budget));
    SetMessage(errors->message, text);
    longjmp(errors->jump, 1);
}

// libpng cannot tell a short read from a whole one: running out of data is an error.
void PNGReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    PNGMemoryReader* reader = static_cast<PNGMemoryReader*>(png_get_io_ptr(png));
    if (length > reader->left)
        png_error(png, "PNG data ends early");
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->left -= length;
}

// Text, colour profiles, palettes of suggestions and metadata make no
// texel, and the compressed ones would be inflated, each up to libpng's 8 MB
// a chunk, a thousand chunks a file: a 770 KB file of zTXt chunks took 23 s.
// libpng passes over them as over any chunk it does not know.
void SkipUnreadChunks(png_structp png)
{
    static const png_byte kUnread[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnread, int(sizeof(kUnread) / 5));
}

// Asks for every picture as 8-bit A, R, G, B.
void RequestARGB32Rows(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_swap_alpha(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
}

struct PNGByteSink
{
    std::vector<uint8_t>* buffer;
    bool failed;
};

void PNGWriteToSink(png_structp png, png_bytep data, png_size_t length)
{
    PNGByteSink* sink = static_cast<PNGByteSink*>(png_get_io_ptr(png));
    try
    {
        sink->buffer->insert(sink->buffer->end(), data, data + length);
    }
    catch (...)
    {
        sink->failed = true;
    }
}

void PNGFlush(png_structp) {}

bool EncodePNGRows(const uint8_t* pixels, int width, int height, int rowBytes, int colorType, PNGByteSink* sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGError, PNGWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, PNGWriteToSink, PNGFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, pixels + int64_t(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !sink->failed;
}

void FillErrorTexture(Texture2D& texture)
{
    ImageReference image;
    if (!texture.InitTexture(kQuestionMarkSide, kQuestionMarkSide, kTexFormatRGB24, 0, 1) ||
        !texture.GetImageReference(&image, 0, 0))
        return;
    const uint8_t* pixels = GetQuestionMarkPixels();
    for (int y = 0; y < kQuestionMarkSide; ++y)
        std::memcpy(image.GetRowPtr(y), pixels + y * kQuestionMarkSide * 3, kQuestionMarkSide * 3);
}
} // namespace

const uint8_t* GetQuestionMarkPixels()
{
    // Rows top to bottom as drawn; stored bottom to top.
    static const char* const kRows[kQuestionMarkSide] = {
        "..XXXX..", ".XX..XX.", ".XX..XX.", "....XX..", "...XX...", "........", "...XX...", "...XX...",
    };
    static uint8_t s_Pixels[kQuestionMarkChainBytes];
    static bool s_Made = false;
    if (!s_Made)
    {
        for (int pictureRow = 0; pictureRow < kQuestionMarkSide; ++pictureRow)
        {
            uint8_t* row = s_Pixels + (kQuestionMarkSide - 1 - pictureRow) * kQuestionMarkSide * 3;
            for (int x = 0; x < kQuestionMarkSide; ++x)
            {
                const bool red = kRows[pictureRow][x] == 'X';
                row[x * 3 + 0] = 255;
                row[x * 3 + 1] = red ? 0 : 255;
                row[x * 3 + 2] = red ? 0 : 255;
            }
        }
        CreateMipMap(s_Pixels, kQuestionMarkSide, kQuestionMarkSide, 1, kTexFormatRGB24);
        s_Made = true;
    }
    return s_Pixels;
}

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, uint8_t** outBuffer,
                         ImageDecodeMessage* message)
{
    if (outBuffer != nullptr)
        *outBuffer = nullptr;
    jpeg_decompress_struct decompressor;
    JPEGErrorManager errors;
    JPEGScanMeter meter = {};
    meter.manager.progress_monitor = JPEGMeterScans;
    decompressor.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JPEGErrorExit;
    errors.manager.output_message = JPEGOutputMessage;
    errors.message = message;
    if (setjmp(errors.jump))
    {
        if (message != nullptr)
            message->work = meter.work;
        jpeg_destroy_decompress(&decompressor);
        return false;
    }
    jpeg_create_decompress(&decompressor);
    const uint64_t codedBytes = JPEGCodedBytes(data, size);
    // Past this the decoder's whole-picture arrays end in its error, not in memory.
    decompressor.mem->max_memory_to_use = long(std::min<uint64_t>(JPEGDecoderMemoryBudget(codedBytes), LONG_MAX));
    SetJPEGMemorySource(&decompressor, data, size);
    jpeg_read_header(&decompressor, TRUE);
    if (decompressor.image_width > unsigned(kMaxTextureSide) || decompressor.image_height > unsigned(kMaxTextureSide))
    {
        SetMessage(message, "JPEG picture is larger than a texture may be");
        jpeg_destroy_decompress(&decompressor);
        return false;
    }
    const uint64_t blocks = JPEGBlocks(decompressor);
    if (!JPEGDataCanHoldItsPicture(decompressor, blocks, codedBytes))
    {
        SetMessage(message, decompressor.arith_code ? "JPEG picture is arithmetic-coded"
                                                    : "JPEG data is too short for a picture of its size");
        jpeg_destroy_decompress(&decompressor);
        return false;
    }
    if (!PictureFitsTheGraphicsBudget("JPEG", decompressor.image_width, decompressor.image_height, message))
    {
        jpeg_destroy_decompress(&decompressor);
        return false;
    }
    meter.budget = kJPEGFreePasses * blocks + kJPEGBlockVisitsPerCodedByte * codedBytes;
    decompressor.progress = &meter.manager;
    jpeg_start_decompress(&decompressor);
    const int width = int(decompressor.output_width);
    const int height = int(decompressor.output_height);
    const int components = decompressor.output_components;
    ImageReference image;
    if ((components != 3 && components != 1) || height == 0 ||
        !PrepareTextureFor(texture, width, height, kTexFormatRGB24, image))
    {
        jpeg_destroy_decompress(&decompressor);
        return false;
    }
    JSAMPARRAY scanline = decompressor.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&decompressor), JPOOL_IMAGE,
                                                         JDIMENSION(width * components), 1);
    while (decompressor.output_scanline < decompressor.output_height)
    {
        uint8_t* row = image.GetRowPtr(height - 1 - int(decompressor.output_scanline));
        jpeg_read_scanlines(&decompressor, scanline, 1);
        const uint8_t* source = scanline[0];
        if (components == 3)
        {
            std::memcpy(row, source, size_t(width) * 3);
        }
        else
        {
            for (int x = 0; x < width; ++x)
                row[x * 3 + 0] = row[x * 3 + 1] = row[x * 3 + 2] = source[x];
        }
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    if (message != nullptr)
        message->work = meter.work;
    return true;
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, uint8_t** outBuffer,
                        ImageDecodeMessage* message)
{
    if (outBuffer != nullptr)
        *outBuffer = nullptr;
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
    {
        SetMessage(message, "Not a PNG file");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, PNGError, PNGWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PNGMemoryReader reader = {data, size};
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxTextureSide, kMaxTextureSide);
    SkipUnreadChunks(png);
    png_set_read_fn(png, &reader, PNGReadFromMemory);
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const uint64_t codedBytes = PNGCompressedBytes(data, size);
    if ((uint64_t(png_get_rowbytes(png, info)) + 1) * uint64_t(height) > codedBytes * kMostDeflateRatio)
    {
        SetMessage(message, "PNG data is too short for a picture of its size");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!PictureFitsTheGraphicsBudget("PNG", uint64_t(width), uint64_t(height), message))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const uint64_t texels = uint64_t(width) * uint64_t(height) * 4;
    const uint64_t budget = PNGTexelBudget(codedBytes, uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info));
    if (texels > budget)
    {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "PNG picture of %d x %d would make %llu bytes of texels from %llu coded bytes, more than the "
                      "%llu they allow",
                      width, height, static_cast<unsigned long long>(texels),
                      static_cast<unsigned long long>(codedBytes),
                      static_cast<unsigned long long>(budget));
        SetMessage(message, text);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    RequestARGB32Rows(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    ImageReference image;
    if (png_get_rowbytes(png, info) != size_t(width) * 4 ||
        !PrepareTextureFor(texture, width, height, kTexFormatARGB32, image))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int pass = 0; pass < passes; ++pass)
    {
        for (int y = 0; y < height; ++y)
            png_read_row(png, image.GetRowPtr(height - 1 - y), nullptr);
    }
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress)
{
    compress = compress && g_GraphicsCaps.hasCompressOnLoad;
    ImageDecodeMessage jpegMessage;
    ImageDecodeMessage pngMessage;
    uint8_t* compressedBuffer = nullptr;
    const bool jpeg = LoadJPEGIntoTexture(texture, data, size, compress, &compressedBuffer, &jpegMessage);
    const bool png = !jpeg && LoadPNGIntoTexture(texture, data, size, compress, &compressedBuffer, &pngMessage);
    if (!jpeg && !png)
    {
        WarningString(FormatString("The image could not be decoded (JPEG: %s; PNG: %s); it shows a question mark",
                                   jpegMessage.text, pngMessage.text));
        FillErrorTexture(texture);
    }
    else if (jpeg && jpegMessage.text[0] != '\0')
    {
        // The JPEG decoded with a warning: a damaged file shows what it had.
        WarningString(FormatString("The JPEG image is damaged: %s", jpegMessage.text));
    }
    texture.UpdateImageData();
    return true;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer)
{
    // Float pixels have no conversion to bytes here.
    if (image.GetImageData() == nullptr || image.GetFormat() == kTexFormatFloat128)
        return false;
    const bool opaque = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    Image converted(image.GetWidth(), image.GetHeight(), opaque ? kTexFormatRGB24 : kTexFormatRGBA32);
    if (converted.GetImageData() == nullptr)
        return false;
    BlitImage(converted, image, kImageBlitCopy);
    buffer.clear();
    buffer.reserve(4096);
    PNGByteSink sink = {&buffer, false};
    return EncodePNGRows(converted.GetImageData(), converted.GetWidth(), converted.GetHeight(),
                         converted.GetRowBytes(), opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, &sink);
}

bool SaveImageToPNGFile(const ImageReference& image, const std::string& path)
{
    if (path.empty() || !IsPathConfinedToFolder(path))
    {
        ErrorString(FormatString("Refusing to write the image to '%s': the path must stay inside the data folder",
                                 path.c_str()));
        return false;
    }
    const std::string folder = GetPersistentDataPath();
    if (folder.empty())
    {
        ErrorString("Can't write the image: there is no writable data folder");
        return false;
    }
    std::vector<uint8_t> encoded;
    if (!ConvertImageToPNGBuffer(image, encoded))
        return false;
    const std::string target = AppendPathName(folder, path);
    const std::string temporary = target + ".tmp";
    if (!WriteBytesToFile(encoded.data(), encoded.size(), temporary))
    {
        DeleteFileOrDirectory(temporary);
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        ErrorString(FormatString("Can't move the image into place at '%s'", target.c_str()));
        DeleteFileOrDirectory(temporary);
        return false;
    }
    return true;
}
