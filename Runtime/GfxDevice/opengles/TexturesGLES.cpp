// Texture uploads, partial uploads, sampler parameters and texture deletion.
// Formats the GL lacks fall back to one it has: compressed formats are
// decoded in software where a decoder exists, the rest are converted.

#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The S3TC names of the extension that carries all three formats.
const GLenum kCompressedDXT3 = 0x83F2;
const GLenum kCompressedDXT5 = 0x83F3;

// Rows are indexed by texture format number. A zero internalFormat means there is no GL
// equivalent; the fallback names the format to convert to, and a fallback of 0 leads to RGBA32.
struct FormatRow
{
    GLTextureFormat gl;
    int fallback; // 0 = none (format 4)
};

const FormatRow kFormatTable[kTexFormatCount] = {
    {{0, 0, 0}, 0},
    {{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}, 0},
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, 0},
    {{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE}, 0},
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, 0},
    {{0, 0, 0}, kTexFormatRGBA32},
    {{0, 0, 0}, kTexFormatRGBA32},
    {{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, 0},
    {{0, 0, 0}, kTexFormatRGB24},
    {{0, 0, 0}, kTexFormatAlpha8},
    {{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0}, 0},
    {{kCompressedDXT3, 0, 0}, 0},
    {{kCompressedDXT5, 0, 0}, 0},
    {}, {}, {}, {}, {}, {}, {}, {}, // 13-20: no device format
    {}, {}, {}, {}, {}, {}, {}, {}, {}, // 21-29: unused numbers
    {{GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0}, 0},
    {{GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0}, 0},
    {{GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0}, 0},
    {{GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0}, 0},
    {{GL_ETC1_RGB8_OES, 0, 0}, 0},
    {{0, 0, 0}, 0},
    {{0, 0, 0}, 0},
};

// Null means there is nothing to print. The DXT test is a range, so it relies on the order of
// those format numbers.
const char* DecompressionWarning(int format)
{
    if (IsPVRTCFormat(format))
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format == kTexFormatETC_RGB4)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    return nullptr;
}

// ARGB 4-4-4-4 words rotated left by 4 bits become GL's RGBA 4-4-4-4.
void RotateARGB4444(const uint8_t* source, int64_t pixels, uint8_t* destination)
{
    for (int64_t i = 0; i < pixels; ++i)
    {
        uint16_t word;
        std::memcpy(&word, source + i * 2, 2);
        // 0xF123, with alpha F on top, becomes 0x123F.
        word = uint16_t((word << 4) | (word >> 12));
        std::memcpy(destination + i * 2, &word, 2);
    }
}

// The pixel converter takes no floats: each channel clamped to [0, 1].
void ConvertFloat128ToRGBA32(const uint8_t* source, int64_t pixels, uint8_t* destination)
{
    for (int64_t i = 0; i < pixels * 4; ++i)
    {
        float value;
        std::memcpy(&value, source + i * 4, 4);
        const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; // NaN becomes 0
        // Adding a half rounds to the nearest value: 0.5 becomes 128, and 1.0 gives 255.5, which
        // truncates to 255.
        destination[i] = uint8_t(clamped * 255.0f + 0.5f);
    }
}

// Alpha16 keeps its high byte.
void ConvertAlpha16ToAlpha8(const uint8_t* source, int64_t pixels, uint8_t* destination)
{
    // Samples are little-endian, so the high byte comes second: 0x80FF is stored as FF 80 and
    // gives 0x80.
    for (int64_t i = 0; i < pixels; ++i)
        destination[i] = source[i * 2 + 1];
}

// Writes four bytes a pixel, which fits because compressed formats the GL does not take are
// decoded to RGBA32.
void FillMagenta(int64_t pixels, uint8_t* destination)
{
    static const uint8_t kMagenta[4] = {255, 0, 255, 255};
    for (int64_t i = 0; i < pixels; ++i)
        std::memcpy(destination + i * 4, kMagenta, 4);
}

// What one upload shares across its levels: the chosen format and the one
// buffer for converted or decoded pixels, sized by the first level.
struct LevelPreparation
{
    // Choosing the format may print the decompression warning, so one preparation per upload keeps
    // it to one message rather than one per level.
    explicit LevelPreparation(int format) : sourceFormat(format), upload(ChooseUploadFormat(format)) {}

    int sourceFormat;
    TextureUploadFormat upload;
    std::vector<uint8_t> buffer;
    bool warnedUndecodable = false;
};

// The pixels of one w x h level in the upload format, or null when the
// level cannot be prepared (logged).
const uint8_t* PrepareLevel(LevelPreparation& preparation, const uint8_t* source, int width, int height)
{
    const int sourceFormat = preparation.sourceFormat;
    const int uploadFormat = preparation.upload.format;
    const int64_t pixels = int64_t(width) * height;
    std::vector<uint8_t>& buffer = preparation.buffer;
    // Pixels that keep their format go out untouched, without a copy. ARGB4444 is the exception:
    // it has a GL equivalent, but with alpha in the low bits, so its words still have to be
    // rotated.
    if (uploadFormat == sourceFormat && sourceFormat != kTexFormatARGB4444)
        return source;

    const int64_t needed = preparation.upload.decompress
                               ? GetDecompressedBufferSize(width, height)
                               : std::max<int64_t>(pixels * GetBytesFromTextureFormat(uploadFormat), 1);
    if (!FitsInt32Size(needed))
    {
        ErrorString(FormatString("Texture level of %dx%d is too large to upload", width, height));
        return nullptr;
    }
    // Later mip levels are smaller and reuse the same memory. A pointer returned from this buffer
    // is good until the next level is prepared, which overwrites it.
    if (int64_t(buffer.size()) < needed)
        buffer.resize(size_t(needed));
    uint8_t* out = buffer.data();

    if (preparation.upload.decompress)
    {
        if (!DecompressNativeTextureFormat(sourceFormat, width, height, source, width, height, out))
        {
            // No decoder for the format here (DXT, ATC, the tiled formats)
            // or data it refuses: upload a colour no texture means, once told.
            if (!preparation.warnedUndecodable)
            {
                WarningString(FormatString("Texture format %d cannot be decoded here; the texture shows magenta",
                                           sourceFormat));
                preparation.warnedUndecodable = true;
            }
            FillMagenta(pixels, out);
        }
        return out;
    }
    // These formats have converters of their own; the rest go through BlitImage. Rows are written
    // without padding, to match the unpack alignment of 1 that the uploads set.
    switch (sourceFormat)
    {
    case kTexFormatARGB4444:
        RotateARGB4444(source, pixels, out);
        return out;
    case kTexFormatFloat128:
        ConvertFloat128ToRGBA32(source, pixels, out);
        return out;
    case kTexFormatAlpha16:
        ConvertAlpha16ToAlpha8(source, pixels, out);
        return out;
    default:
        break;
    }
    const int sourceBytes = GetBytesFromTextureFormat(sourceFormat);
    // ImageReference takes a writable pointer, hence the cast; this image is just the source of
    // the blit.
    ImageReference from(width, height, width * sourceBytes, sourceFormat, const_cast<uint8_t*>(source));
    ImageReference to(width, height, width * GetBytesFromTextureFormat(uploadFormat), uploadFormat, out);
    BlitImage(to, from, kImageBlitCopy);
    return out;
}

// A mipmap filter on a texture without mipmaps would leave it incomplete, and GL would not sample
// it, so plain filters are used there. With mipmaps, any filter other than nearest or bilinear is
// treated as trilinear.
GLenum MinificationFilter(int filter, bool hasMipMap)
{
    if (!hasMipMap)
        return filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    switch (filter)
    {
    case kTexFilterNearest:
        return GL_NEAREST_MIPMAP_NEAREST;
    case kTexFilterBilinear:
        return GL_LINEAR_MIPMAP_NEAREST;
    default:
        return GL_LINEAR_MIPMAP_LINEAR;
    }
}
} // namespace

// Gives the table's entry alone, without asking whether the device supports it. Numbers out of
// range return zeros, and UploadTexture2D takes an internalFormat of 0 as unsupported.
GLTextureFormat GetGLFormat(int format)
{
    if (format < 0 || format >= kTexFormatCount)
        return GLTextureFormat{0, 0, 0};
    return kFormatTable[format].gl;
}

namespace
{
// Takes both a GL name in the table and support on this device. The range test comes first because
// it guards both lookups.
bool GLTakesFormat(int format)
{
    return format >= 0 && format < kTexFormatCount && kFormatTable[format].gl.internalFormat > 0 &&
           g_GraphicsCaps.supportsTextureFormat[format];
}

// Decides without printing, so ChargeTexture2D can size an upload without repeating the warning. A
// compressed format the GL does not take is decoded: ETC without support yields RGBA32 with
// compressed false and decompress true.
TextureUploadFormat UploadFormatFor(int format)
{
    TextureUploadFormat choice = {format, IsCompressedTextureFormat(format), false};
    const bool known = format >= 0 && format < kTexFormatCount;
    if (GLTakesFormat(format))
        return choice;
    if (choice.compressed)
    {
        choice.compressed = false;
        choice.decompress = true;
    }
    choice.format = known && kFormatTable[format].fallback != 0 ? kFormatTable[format].fallback : kTexFormatRGBA32;
    return choice;
}
} // namespace

// Adds the console warning to UploadFormatFor's choice, for callers about to upload.
TextureUploadFormat ChooseUploadFormat(int format)
{
    const TextureUploadFormat choice = UploadFormatFor(format);
    if (choice.decompress)
        if (const char* warning = DecompressionWarning(format))
            PrintfConsole("%s", warning);
    return choice;
}

namespace
{
// The levels of one upload that reach the GL: the top skipped ones, and
// those larger than the device allows, do not.
struct UploadedLevels
{
    int skip;     // levels before GL level 0
    int topLevel; // the last GL level the device takes
};

// mipCount must be at least 1. With a device limit of 2048, a 4096x1024 texture with several
// levels and no requested skip gets skip 1, so GL level 0 is 2048x512. The last level is never
// skipped here; if even that is too large, LevelIsUploaded rejects it.
UploadedLevels ChooseUploadedLevels(int width, int height, int mipCount, int skipLevels)
{
    // Levels larger than the device takes count as skipped, so the first
    // level uploaded is GL level 0.
    UploadedLevels levels;
    levels.skip = std::clamp(skipLevels, 0, mipCount - 1);
    while (levels.skip < mipCount - 1 &&
           std::max(width >> levels.skip, height >> levels.skip) > g_GraphicsCaps.maxTextureSize)
        ++levels.skip;
    // Halving the largest size down to 1 takes this many steps: a limit of 2048 allows levels 0 to
    // 11.
    levels.topLevel = HighestBit(UInt32(std::max(g_GraphicsCaps.maxTextureSize, 1)));
    return levels;
}

// Here width and height are those of the level itself, not of the whole texture.
bool LevelIsUploaded(const UploadedLevels& levels, int level, int width, int height)
{
    const int glLevel = level - levels.skip;
    return glLevel >= 0 && glLevel <= levels.topLevel && width <= g_GraphicsCaps.maxTextureSize &&
           height <= g_GraphicsCaps.maxTextureSize;
}

// What the GL holds for the uploaded levels, in the format they reach it in.
int64_t UploadedBytes(const UploadedLevels& levels, const TextureUploadFormat& upload, int width, int height,
                      int mipCount)
{
    int64_t bytes = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        // The same test and the same halving as in UploadTexture2D's loop, so the charge covers
        // the levels that loop sends. The two must change together.
        if (LevelIsUploaded(levels, level, width, height))
            bytes += upload.compressed ? CalculateImageSize(width, height, upload.format)
                                       : int64_t(width) * height * GetBytesFromTextureFormat(upload.format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return bytes;
}
} // namespace

// The old charge is dropped first, so uploading to a name again replaces its cost instead of
// adding to it. If the budget refuses, the name is left without a charge.
bool GfxDevice::ChargeTexture(int textureName, int64_t bytes, int width, int height, int format)
{
    ReleaseTextureCharge(textureName);
    if (!m_MemoryBudget.Take(bytes, kGraphicsMemoryTexture, width, height, format))
        return false;
    m_State->textureBytes[textureName] = bytes;
    return true;
}

// A name without a charge is ignored, so DeleteTexture can call this for names that were never
// charged.
void GfxDevice::ReleaseTextureCharge(int textureName)
{
    const auto found = m_State->textureBytes.find(textureName);
    if (found == m_State->textureBytes.end())
        return;
    m_MemoryBudget.Give(found->second);
    m_State->textureBytes.erase(found);
}

// False means either bad arguments, with nothing changed, or a refused charge, with the texture
// deleted.
bool GfxDevice::ChargeTexture2D(int textureName, int width, int height, int format, int mipCount, int skipLevels)
{
    if (width <= 0 || height <= 0 || mipCount <= 0 || !IsValidTextureFormat(format))
        return false;
    const UploadedLevels levels = ChooseUploadedLevels(width, height, mipCount, skipLevels);
    if (ChargeTexture(textureName, UploadedBytes(levels, UploadFormatFor(format), width, height, mipCount), width,
                      height, format))
        return true;
    // What the name held before is let go too: it no longer shows the texture's pixels.
    DeleteTexture(textureName);
    return false;
}

// The levels lie in data back to back, largest first, in the source format. Once the arguments are
// checked and the memory is charged, each level is prepared and sent in turn. The loop also walks
// the levels that are not uploaded, since source has to advance past them.
bool GfxDevice::UploadTexture2D(int textureName, int dimension, const uint8_t* data, int width, int height,
                                int format, int mipCount, bool unused, int skipLevels)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(FormatString("Incorrect texture dimension! (dimension = %d)", dimension));
        return false;
    }
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0 || !IsValidTextureFormat(format))
    {
        ErrorString(FormatString("Cannot upload texture %d: %dx%d, format %d, %d levels", textureName, width, height,
                                 format, mipCount));
        return false;
    }
    // Bounds the whole chain, so the cast of levelSize to GLsizei below cannot truncate.
    if (!FitsInt32Size(CalculateMipMapOffset(width, height, format, mipCount)))
    {
        ErrorString(FormatString("Texture %d of %dx%d in format %d is too large to upload", textureName, width,
                                 height, format));
        return false;
    }

    if (!ChargeTexture2D(textureName, width, height, format, mipCount, skipLevels))
        return false;
    LevelPreparation preparation(format);
    const UploadedLevels levels = ChooseUploadedLevels(width, height, mipCount, skipLevels);
    BindTexture(0, textureName, kTexDim2D);
    // Rows are tightly packed: three RGB24 pixels take 9 bytes, where GL's default alignment of 4
    // would step 12 bytes per row.
    g_GL->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Levels are renumbered after skipping: 13 levels with 1 skipped end at GL level 11.
    if (g_GraphicsCaps.hasMipMaxLevel)
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1 - levels.skip);

    const GLTextureFormat gl = GetGLFormat(preparation.upload.format);
    const uint8_t* source = data;
    int levelWidth = width;
    int levelHeight = height;
    for (int level = 0; level < mipCount; ++level)
    {
        // Measured in the source format. It also serves as the size of a compressed upload,
        // because compressed data is sent unconverted.
        const int64_t levelSize = CalculateImageSize(levelWidth, levelHeight, format);
        const int glLevel = level - levels.skip;
        if (LevelIsUploaded(levels, level, levelWidth, levelHeight))
        {
            if (gl.internalFormat == 0)
            {
                ErrorString(FormatString("Format not supported: %d!", preparation.upload.format));
                return false;
            }
            const uint8_t* pixels = PrepareLevel(preparation, source, levelWidth, levelHeight);
            if (pixels == nullptr)
                return false;
            if (preparation.upload.compressed)
                g_GL->CompressedTexImage2D(GL_TEXTURE_2D, glLevel, gl.internalFormat, levelWidth, levelHeight, 0,
                                           GLsizei(levelSize), pixels);
            else
                g_GL->TexImage2D(GL_TEXTURE_2D, glLevel, GLint(gl.internalFormat), levelWidth, levelHeight, 0,
                                 gl.format, gl.type, pixels);
        }
        source += levelSize;
        // Neither side drops below 1: 8x2 goes on to 4x1, 2x1 and 1x1.
        levelWidth = std::max(1, levelWidth / 2);
        levelHeight = std::max(1, levelHeight / 2);
    }
    return true;
}

// True when the format's blocks reach the GL as they are, false when they would be decoded first
// or the format is not compressed.
bool GfxDevice::UploadsCompressed(int format) const
{
    return IsCompressedTextureFormat(format) && GLTakesFormat(format);
}

// Writes into storage that already exists, so no memory is charged. data holds just the rectangle,
// tightly packed. The upload format is chosen as in UploadTexture2D, so the pixels match what that
// call stored.
void GfxDevice::UploadTextureSubData2D(int textureName, const uint8_t* data, int mipLevel, int x, int y, int width,
                                       int height, int format)
{
    if (data == nullptr || width <= 0 || height <= 0 || IsCompressedTextureFormat(format) ||
        !IsValidTextureFormat(format))
    {
        ErrorString(FormatString("Cannot upload a %dx%d rectangle of format %d to texture %d", width, height, format,
                                 textureName));
        return;
    }
    LevelPreparation preparation(format);
    BindTexture(0, textureName, kTexDim2D);
    g_GL->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLTextureFormat gl = GetGLFormat(preparation.upload.format);
    const uint8_t* pixels = PrepareLevel(preparation, data, width, height);
    if (pixels != nullptr)
        g_GL->TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, gl.format, gl.type, pixels);
}

// Reports the call and does nothing else: no texture is made and no memory is charged.
void GfxDevice::UploadTexture3D(int, const uint8_t*, int, int, int, int, int)
{
    AssertString("3D textures are not supported by OpenGLES!");
}

void GfxDevice::UploadTextureCube(int, const uint8_t*, int, int, int, int)
{
    AssertString("Cube textures are not supported by OpenGLES!");
}

void GfxDevice::SetTextureParams(int textureName, int dimension, int filter, int wrap, int anisoLevel,
                                 bool hasMipMap)
{
    // Texture parameters apply to the bound texture of the active unit, so the bind comes first.
    BindTexture(0, textureName, dimension);
    if (g_GraphicsCaps.hasAnisoFilter)
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::min(anisoLevel, g_GraphicsCaps.maxAnisoLevel));
    const GLint wrapGL = wrap == kTexWrapClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapGL);
    g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapGL);
    // Trilinear without mipmaps has no levels to blend between and becomes plain linear.
    if (hasMipMap || filter != kTexFilterTrilinear)
    {
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR);
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinificationFilter(filter, hasMipMap));
    }
    else
    {
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        g_GL->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
}

// Gives back the charge, deletes the GL name, then forgets it on each unit. GL may hand out the
// same name again; with the old entry still cached, BindTexture would take the new texture for one
// already bound and skip the bind.
void GfxDevice::DeleteTexture(int textureName)
{
    ReleaseTextureCharge(textureName);
    const GLuint name = GLuint(textureName);
    g_GL->DeleteTextures(1, &name);
    for (int unit = 0; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        TextureUnitStateGLES& unitState = m_State->textures[unit];
        if (unitState.texID == textureName)
            unitState.texID = kStateNotSet;
    }
}

// Names of 0 or below are answered without asking the GL. The GL itself says no for a name that
// was generated but never bound.
bool GfxDevice::IsTexture(int textureName) const
{
    return textureName > 0 && g_GL->IsTexture(GLuint(textureName)) == GL_TRUE;
}
