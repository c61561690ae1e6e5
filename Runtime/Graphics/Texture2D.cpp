/*
 * Keeps a texture's pixels in one heap buffer, image after image, each with its own mip chain, and
 * brings them to the device. Pixels come from the stored form or from InitTexture; AwakeFromLoad
 * uploads them, or IntegratePendingTextures does for textures read on the loading thread.
 * Power-of-two images go up as they are, others as a scaled and a padded copy under two names. An
 * unreadable texture frees its buffer after the upload; from then on pixel access fails, and a
 * reload has to read the asset file again.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace
{
// Textures read on the loading thread, waiting for their upload, oldest
// first. One destroyed while it waits leaves an empty slot, found through
// its place rather than a search of the list.
Mutex s_PendingMutex;
std::vector<Texture2D*> s_PendingTextures;
// Maps a waiting texture to its index in s_PendingTextures. The indices hold because entries are
// appended or set to null but not erased one by one. Both containers are used under
// s_PendingMutex.
std::unordered_map<const Texture2D*, size_t> s_PendingSlots;
bool s_LastIntegrationHeldMutex = false;

// A side halves with each level and stops at 1: level 3 of a 16 by 2 image is 2 by 1.
int LevelSide(int side, int level)
{
    return std::max(1, side >> level);
}

// The spare pixel behind the last image of an uncompressed buffer.
int SparePixelBytes(int format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

// Callers pass powers of two. Other values round up, and anything below 2 gives 0.
int Log2(int powerOfTwo)
{
    int bits = 0;
    while ((1 << bits) < powerOfTwo)
        ++bits;
    return bits;
}
} // namespace

// Both device names are reserved here but hold nothing yet, so both uploaded flags start false.
Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode), m_ImageData(nullptr), m_Width(0), m_Height(0), m_TextureFormat(kTexFormatARGB32),
      m_CompleteImageSize(0), m_UnscaledTexID(g_GfxDevice ? g_GfxDevice->CreateTextureID() : 0), m_ImageCount(1),
      m_TextureDimension(kTexDimNone), m_GLWidth(0), m_GLHeight(0), m_MipMap(false), m_PowerOfTwo(true),
      m_Uploaded(false), m_UnscaledUploaded(false), m_IsReadable(true), m_ReadAllowed(true), m_ReloadForbidden(false)
{
}

Texture2D::~Texture2D()
{
    {
        Mutex::AutoLock lock(s_PendingMutex);
        const auto slot = s_PendingSlots.find(this);
        if (slot != s_PendingSlots.end())
        {
            // The slot is emptied, not erased, since erasing would shift the later textures away
            // from their recorded indices.
            s_PendingTextures[slot->second] = nullptr;
            s_PendingSlots.erase(slot);
        }
    }
    ReleaseTextureData();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// ---- Stored form ------------------------------------------------------------------------

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMask);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMask);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNotEditableMask);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kHiddenMask);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMask);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNotEditableMask);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHiddenMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    // Comes last because the pixels are checked against the size, format and image count read
    // above. A transfer that only remaps references has no use for them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferImageData(transfer);
}

template <class TransferFunction>
void Texture2D::TransferImageData(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        SInt32 size = 0;
        transfer.TransferTypelessData(size, "image data", kHiddenMask);
        // Drops the device textures along with the old buffer. This clears m_Uploaded, so the
        // wake-up after a reload does not take the texture for one already uploaded.
        ReleaseTextureData();
        if (!IsStoredImageDataValid(size))
        {
            transfer.TransferTypelessDataBytes(size, nullptr);
            // A rejected texture goes on as an empty one: with an image count of 0 no image index
            // is in range, and the format is a valid one again.
            m_Width = m_Height = m_CompleteImageSize = m_ImageCount = 0;
            m_TextureFormat = kTexFormatARGB32;
            UpdateDeviceSize();
            return;
        }
        // The validity check has already made sure that the size with the spare pixel fits in 32
        // bits. The spare pixel is room only; the file does not fill it.
        m_ImageData = static_cast<uint8_t*>(std::malloc(size_t(size) + SparePixelBytes(m_TextureFormat)));
        transfer.TransferTypelessDataBytes(size, m_ImageData);
        UpdateDeviceSize();
    }
    else
    {
        // A texture whose pixels were freed after its upload has no buffer and is written with
        // size 0.
        SInt32 size = m_ImageData != nullptr ? m_CompleteImageSize * m_ImageCount : 0;
        transfer.TransferTypelessData(size, "image data", kHiddenMask);
        transfer.TransferTypelessDataBytes(size, m_ImageData);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

bool Texture2D::IsStoredImageDataValid(int64_t dataSize)
{
    // The format comes first because the size calculation below depends on it.
    if (!IsValidTextureFormat(m_TextureFormat))
    {
        TextureError("TextureFormat is invalid!");
        return false;
    }
    if (m_Width < 0 || m_Width > kMaxTextureSide || m_Height < 0 || m_Height > kMaxTextureSide)
    {
        TextureError("Texture has out of range widht / height");
        return false;
    }
    const int64_t imageSize = ComputeCompleteImageSize(m_Width, m_Height, m_TextureFormat, m_MipMap);
    // Worked out in 64 bits so that a huge image count is noticed and does not wrap round. The
    // stored byte count must match exactly: a 4 by 4 RGBA32 image without mip levels has 64 bytes,
    // so three images need 192.
    const int64_t total = imageSize * std::max(m_ImageCount, 0);
    if (m_ImageCount < GetMinimumImageCount() || imageSize != m_CompleteImageSize || !FitsInt32Size(total) ||
        !FitsInt32Size(total + SparePixelBytes(m_TextureFormat)) || dataSize != total)
    {
        TextureError(FormatString("Texture '%s' has image data that does not match its size, format and image count",
                                 GetName()));
        return false;
    }
    return true;
}

// ---- Buffer ---------------------------------------------------------------------------------

int64_t Texture2D::ComputeCompleteImageSize(int width, int height, int format, bool mipMap) const
{
    const int64_t size = mipMap ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    // A size that does not fit in 32 bits becomes -1, which InitTexture tests for.
    return FitsInt32Size(size) ? size : -1;
}

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount)
{
    // The cast turns a negative width into a huge number, so one comparison covers both ends of
    // the range.
    if (unsigned(width) > unsigned(kMaxTextureSide) || height < 0 || height > kMaxTextureSide)
    {
        TextureError("Texture has out of range widht / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        TextureError("TextureFormat is invalid!");
        return false;
    }
    // Keeping the device textures leaves the uploaded flags set, so the next upload can refill the
    // existing textures. Without the flag both are deleted and the next upload starts anew.
    if (flags & kTextureInitKeepDeviceTextures)
    {
        std::free(m_ImageData);
        m_ImageData = nullptr;
    }
    else
    {
        ReleaseTextureData();
    }

    // From here on a refusal leaves the new sides and format in place but no buffer, so callers
    // must go by the return value.
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = (flags & kTextureInitMipMap) != 0;
    m_ImageCount = imageCount;

    const int64_t imageSize = ComputeCompleteImageSize(width, height, format, m_MipMap);
    // The images plus one spare pixel for uncompressed formats; this is the size actually
    // allocated.
    const int64_t total = imageSize * int64_t(imageCount) + SparePixelBytes(format);
    if (imageSize < 0 || imageCount < 0 || !FitsInt32Size(imageSize * int64_t(imageCount)) || !FitsInt32Size(total))
    {
        TextureError("Texture is too large to be held in memory");
        m_CompleteImageSize = 0;
        return false;
    }
    m_CompleteImageSize = int(imageSize);
    m_ImageData = static_cast<uint8_t*>(std::malloc(size_t(total)));
    if (m_ImageData == nullptr)
    {
        TextureError("Texture is too large to be held in memory");
        m_CompleteImageSize = 0;
        return false;
    }
    UpdateDeviceSize();
    return true;
}

// Can be called repeatedly, since the pointer and both flags are cleared. The names themselves are
// kept, and a later upload fills them again.
void Texture2D::ReleaseTextureData()
{
    std::free(m_ImageData);
    m_ImageData = nullptr;
    if (m_Uploaded && g_GfxDevice != nullptr)
        g_GfxDevice->DeleteTexture(m_TexID);
    m_Uploaded = false;
    if (m_UnscaledUploaded && g_GfxDevice != nullptr)
        g_GfxDevice->DeleteTexture(m_UnscaledTexID);
    m_UnscaledUploaded = false;
}

// Has to follow any change of the sides. An image of 100 by 60 gets a device size of 128 by 64 and
// texel sizes of 1/128 and 1/64.
void Texture2D::UpdateDeviceSize()
{
    m_PowerOfTwo = ::IsPowerOfTwo(m_Width) && ::IsPowerOfTwo(m_Height);
    m_GLWidth = NextPowerOfTwo(m_Width);
    m_GLHeight = NextPowerOfTwo(m_Height);
    m_TexelSizeX = 1.0f / m_GLWidth;
    m_TexelSizeY = 1.0f / m_GLHeight;
}

bool Texture2D::Resize(int width, int height, int format, bool hasMipMap)
{
    if (!m_IsReadable)
    {
        TextureError("Texture is not readable.");
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        TextureError("Can't resize to a compressed texture format");
        return false;
    }
    // The old pixels and device textures are dropped and the texture goes back to a single image.
    // Nothing is uploaded here; that waits for Apply or another upload call.
    return InitTexture(width, height, format, hasMipMap ? kTextureInitMipMap : 0, 1);
}

int Texture2D::CountDataMipmaps() const
{
    // Counts from the image's own sides, while CountGLMipmaps counts from the power-of-two device
    // sides. For 100 by 60 against 128 by 64 the two can differ, so code that reads the buffer
    // must stay within this count.
    return m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

int Texture2D::CountGLMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
}

int Texture2D::GetUnscaledTextureID() const
{
    // Until a padded copy has been uploaded the answer is the main name. UploadTexture depends on
    // this when it sets its flags.
    return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID;
}

// ---- Pixel access -----------------------------------------------------------------------

bool Texture2D::GetImageReference(ImageReference* out, int imageIndex, int mipLevel) const
{
    // A side of 0 holds no pixel: a level of it would still be one pixel
    // wide or high, and reach past the buffer.
    if (m_ImageData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || IsEmpty())
        return false;
    if (imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return false;
    const int width = LevelSide(m_Width, mipLevel);
    const int height = LevelSide(m_Height, mipLevel);
    // Images lie m_CompleteImageSize bytes apart and the level offset counts from the start of the
    // image. The 64-bit product keeps a high index from overflowing. The reference points into the
    // buffer, so it is good only until the buffer is freed.
    uint8_t* level = m_ImageData + int64_t(imageIndex) * m_CompleteImageSize +
                     CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    *out = ImageReference(width, height, width * GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat, level);
    return true;
}

// Fills dst from the stored level nearest to it in size. With scale the level is stretched over
// all of dst; without it the level is copied to the corner and its border repeated.
bool Texture2D::CopyMipToImage(const ImageReference& dst, bool scale, int imageIndex) const
{
    if (m_ImageData == nullptr)
    {
        TextureError("Texture is not accessible.");
        return false;
    }
    // An empty texture has no pixels to copy; with no source row, padding
    // would have none to repeat.
    if (imageIndex < 0 || imageIndex >= m_ImageCount || IsEmpty())
        return false;
    // Counts the halvings between the two sizes after rounding both up to powers of two. A 100
    // wide texture and a 32 wide dst give 7 - 5 = 2, and level 2 is 25 wide.
    const int widthSteps = Log2(NextPowerOfTwo(m_Width)) - Log2(NextPowerOfTwo(dst.GetWidth()));
    const int heightSteps = Log2(NextPowerOfTwo(m_Height)) - Log2(NextPowerOfTwo(dst.GetHeight()));
    // The smaller step count picks the larger level, so neither axis loses more detail than it
    // must. A dst larger than the texture gives negative steps and uses level 0; a texture without
    // mip levels has only that one.
    const int level = std::min(std::max(0, std::min(widthSteps, heightSteps)), CountDataMipmaps() - 1);
    const int width = LevelSide(m_Width, level);
    const int height = LevelSide(m_Height, level);
    const uint8_t* levelData = m_ImageData + int64_t(imageIndex) * m_CompleteImageSize +
                               CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);

    Image decompressed;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Compressed data decodes in whole blocks, so the target's sides are rounded up to a
        // multiple of 4, 25 to 28 for example, and the surplus is clipped off again below.
        decompressed = Image((width + 3) & ~3, (height + 3) & ~3, kTexFormatRGBA32);
        if (!DecompressNativeTextureFormat(m_TextureFormat, width, height, levelData, decompressed.GetWidth(),
                                           decompressed.GetHeight(), decompressed.GetImageData()))
            return false;
        source = decompressed.ClipImage(0, 0, width, height);
    }
    else
    {
        // ImageReference takes a writable pointer, hence the cast; the level serves only as the
        // source of the blits below.
        source = ImageReference(width, height, width * GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat,
                                const_cast<uint8_t*>(levelData));
    }

    if (scale)
    {
        BlitImage(dst, source, kImageBlitBilinear);
    }
    else
    {
        BlitImage(dst, source, kImageBlitCopy);
        // Without the repeated border, filtering at the image's edge would blend in bytes that
        // nobody wrote.
        PadImageBorder(dst, std::min(width, dst.GetWidth()), std::min(height, dst.GetHeight()));
    }
    return true;
}

bool Texture2D::ExtractImage(ImageReference* out, int imageIndex) const
{
    return CopyMipToImage(*out, true, imageIndex);
}

// Reads image 0 only. The buffer must hold the level's width * height * 4 bytes.
bool Texture2D::GetPixels32Decompressed(int mipLevel, uint8_t* buffer) const
{
    ImageReference level;
    if (GetImageReference(&level, 0, mipLevel))
    {
        BlitImage(ImageReference(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, buffer),
                  level, kImageBlitCopy);
        return true;
    }
    // GetImageReference also fails for a missing buffer, an empty texture or a bad level, so these
    // are sorted out here and only compressed data goes on.
    if (m_ImageData == nullptr || !IsCompressedTextureFormat(m_TextureFormat) || IsEmpty() || mipLevel < 0 ||
        mipLevel >= CountDataMipmaps())
        return false;
    const int width = LevelSide(m_Width, mipLevel);
    const int height = LevelSide(m_Height, mipLevel);
    const int minimum = GetMinimumTextureMipSize(m_TextureFormat);
    const int decodeWidth = std::max(width, minimum);
    const int decodeHeight = std::max(height, minimum);
    const uint8_t* levelData = m_ImageData + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    // Decoding straight into the caller's buffer is possible only when the level consists of whole
    // blocks; otherwise the decoder's output would be larger than the level.
    if (decodeWidth % minimum == 0 && decodeHeight % minimum == 0 && decodeWidth == width && decodeHeight == height &&
        width % 4 == 0 && height % 4 == 0)
        return DecompressNativeTextureFormat(m_TextureFormat, width, height, levelData, width, height, buffer);

    // With a minimum of 4, a 6 by 6 level is decoded as 8 by 8, and its 6 by 6 corner is then
    // copied to the buffer. The further rounding to 4 below matters for a minimum that is not a
    // multiple of 4.
    const int roundedWidth = (decodeWidth + minimum - 1) / minimum * minimum;
    const int roundedHeight = (decodeHeight + minimum - 1) / minimum * minimum;
    Image decoded((roundedWidth + 3) & ~3, (roundedHeight + 3) & ~3, kTexFormatRGBA32);
    if (!DecompressNativeTextureFormat(m_TextureFormat, width, height, levelData, decoded.GetWidth(),
                                       decoded.GetHeight(), decoded.GetImageData()))
        return false;
    BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, buffer), decoded.ClipImage(0, 0, width, height),
              kImageBlitCopy);
    return true;
}

// The buffer decides, not the flag: a texture marked unreadable still passes until its upload has
// freed the pixels. The flag only selects the message.
bool Texture2D::CheckReadable() const
{
    if (m_ImageData != nullptr)
        return true;
    if (m_IsReadable)
        TextureError(FormatString("Texture '%s' has no data", GetName()));
    else
        TextureError(FormatString("Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                 "You can make the texture readable in the Texture Import Settings.",
                                 GetName()));
    return false;
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return;
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        TextureError(FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return;
    }
    ImageReference image;
    if (!GetImageReference(&image, imageIndex, 0))
    {
        if (IsCompressedTextureFormat(m_TextureFormat))
            TextureError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8");
        else
            TextureError("Unable to retrieve image reference");
        return;
    }
    // Changes the buffer's level 0 only. The device and the smaller levels follow when Apply is
    // called.
    SetImagePixel(image, x, y, m_TextureSettings.m_WrapMode, color);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                          int mipLevel, int imageIndex)
{
    // An empty block or texture returns before CheckReadable, so it logs nothing.
    if (blockWidth == 0 || blockHeight == 0 || IsEmpty() || !CheckReadable())
        return;
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        TextureError("Invalid mip level");
        return;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        TextureError(FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return;
    }
    uint8_t* level = m_ImageData + int64_t(imageIndex) * m_CompleteImageSize +
                     CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    // The block's position and size are in pixels of the chosen level, so the level's own sides
    // are passed, not those of level 0.
    SetImagePixelBlock(level, LevelSide(m_Width, mipLevel), LevelSide(m_Height, mipLevel), m_TextureFormat, x, y,
                       blockWidth, blockHeight, colorCount, colors);
}

void Texture2D::RebuildMipMap()
{
    if (m_ImageData == nullptr || !m_MipMap || IsEmpty())
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        TextureError("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // Each image has its own chain, rebuilt in place from its level 0.
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMap(m_ImageData + int64_t(image) * m_CompleteImageSize, m_Width, m_Height, 1, m_TextureFormat);
}

// ---- Upload -----------------------------------------------------------------------------------

void Texture2D::UploadImages(int textureName, const uint8_t* data, int width, int height, int format, bool anew)
{
    // The data must hold as many levels as the device size has. The buffer itself does so for
    // power-of-two sides, where both sizes agree; for others PrepareUploadImages builds the full
    // chains.
    if (!g_GfxDevice->UploadTexture2D(textureName, GetDimension(), data, width, height, format, CountGLMipmaps(), anew,
                                      GetMasterTextureLimit()))
        UploadQuestionMark(textureName, HasMipMap(), anew);
}

bool Texture2D::PrepareUploadImages(TextureUploadImages& images) const
{
    if (m_ImageData == nullptr)
    {
        TextureError("Texture data can not be accessed");
        return false;
    }
    if (IsEmpty())
        return false;
    const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
    // Compressed blocks cannot be resampled, so the scaled copy is decoded to RGBA32. The padded
    // copy keeps its format because blocks can be moved undecoded.
    images.scaledFormat = compressed ? int(kTexFormatRGBA32) : m_TextureFormat;
    const int levels = CountGLMipmaps();
    auto imageSize = [&](int format) {
        return m_MipMap ? CalculateImageMipMapSize(m_GLWidth, m_GLHeight, format)
                        : CalculateImageSize(m_GLWidth, m_GLHeight, format);
    };
    const int64_t scaledImageSize = imageSize(images.scaledFormat);
    const int64_t paddedImageSize = imageSize(m_TextureFormat);
    const int64_t scaledTotal = scaledImageSize * m_ImageCount + SparePixelBytes(images.scaledFormat);
    const int64_t paddedTotal = paddedImageSize * m_ImageCount + SparePixelBytes(m_TextureFormat);
    // Returns without a message; UploadTexture then leaves the pixels and the uploaded flags as
    // they were.
    if (!FitsInt32Size(scaledTotal) || !FitsInt32Size(paddedTotal))
        return false;
    images.scaled.reset(new uint8_t[size_t(scaledTotal)]);
    images.padded.reset(new uint8_t[size_t(paddedTotal)]);

    images.undecodable = false;
    for (int image = 0; image < m_ImageCount; ++image)
    {
        for (int level = 0; level < levels; ++level)
        {
            // The level is made from the stored level of matching size, not from the device level
            // above it: for a 100 by 60 texture, level 1 is 64 by 32 and comes from the stored 50
            // by 30.
            const int width = LevelSide(m_GLWidth, level);
            const int height = LevelSide(m_GLHeight, level);
            uint8_t* scaledLevel = images.scaled.get() + image * scaledImageSize +
                                   CalculateMipMapOffset(m_GLWidth, m_GLHeight, images.scaledFormat, level);
            uint8_t* paddedLevel = images.padded.get() + image * paddedImageSize +
                                   CalculateMipMapOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level);
            ImageReference scaled(width, height, int(GetRowBytesFromWidthAndFormat(width, images.scaledFormat)),
                                  images.scaledFormat, scaledLevel);
            if (!CopyMipToImage(scaled, true, image))
            {
                // No decoder for the format here (DXT, ATC): the copy shows
                // the colour the device gives undecodable data, never
                // whatever the heap held.
                scaled.ClearImage(ColorRGBA32(255, 0, 255, 255));
                // The flag is set after this test, so a texture with many levels warns once per
                // upload.
                if (!images.undecodable)
                    WarningString(FormatString("Texture '%s' of format %d cannot be decoded here to scale it; its "
                                               "scaled copy shows magenta",
                                               GetName(), m_TextureFormat));
                images.undecodable = true;
            }
            if (compressed)
                CopyPaddedCompressedLevel(paddedLevel, width, height, image);
            else
                CopyMipToImage(ImageReference(width, height, int(GetRowBytesFromWidthAndFormat(width, m_TextureFormat)),
                                              m_TextureFormat, paddedLevel),
                               false, image);
        }
    }
    return true;
}

// Picks the level by the same steps as CopyMipToImage. The two must agree, or the scaled and
// padded textures would show different levels at the same distance.
void Texture2D::CopyPaddedCompressedLevel(uint8_t* dst, int dstWidth, int dstHeight, int imageIndex) const
{
    const int widthSteps = Log2(NextPowerOfTwo(m_Width)) - Log2(NextPowerOfTwo(dstWidth));
    const int heightSteps = Log2(NextPowerOfTwo(m_Height)) - Log2(NextPowerOfTwo(dstHeight));
    const int level = std::min(std::max(0, std::min(widthSteps, heightSteps)), CountDataMipmaps() - 1);
    const uint8_t* source = m_ImageData + int64_t(imageIndex) * m_CompleteImageSize +
                            CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
    BlitCompressedImage(m_TextureFormat, source, LevelSide(m_Width, level), LevelSide(m_Height, level), dst, dstWidth,
                        dstHeight, true);
}

void Texture2D::UploadTexture(bool dontReuseTextures)
{
    if (m_ImageData == nullptr)
    {
        TextureError("No Texture memory available to upload");
        return;
    }
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    // Without a device the pixels stay, even for an unreadable texture, because the release at the
    // end is not reached.
    if (g_GfxDevice == nullptr)
        return;

    if (m_PowerOfTwo)
    {
        // UpdateDeviceSize set these as well; the maximum here keeps a side of 0 from dividing by
        // zero.
        m_TexelSizeX = 1.0f / std::max(m_Width, 1);
        m_TexelSizeY = 1.0f / std::max(m_Height, 1);
        // The buffer already has the layout the device wants, so it goes up without a copy.
        UploadImages(m_TexID, m_ImageData, m_Width, m_Height, m_TextureFormat, dontReuseTextures || !m_Uploaded);
        m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
        m_Uploaded = true;
    }
    else if (!g_GfxDevice->ChargeTexture2D(m_TexID, m_GLWidth, m_GLHeight,
                                           IsCompressedTextureFormat(m_TextureFormat) ? int(kTexFormatRGBA32)
                                                                                      : m_TextureFormat,
                                           CountGLMipmaps(), GetMasterTextureLimit()) ||
             !g_GfxDevice->ChargeTexture2D(GetUnscaledTextureID(), m_GLWidth, m_GLHeight, m_TextureFormat,
                                           CountGLMipmaps(), GetMasterTextureLimit()))
    {
        // The device cannot hold the scaled and padded copies: they are not
        // made, and both names show the question mark.
        UploadQuestionMark(m_TexID, HasMipMap(), dontReuseTextures || !m_Uploaded);
        m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
        m_Uploaded = true;
        UploadQuestionMark(GetUnscaledTextureID(), HasMipMap(), dontReuseTextures || !m_UnscaledUploaded);
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), m_MipMap);
        m_UnscaledUploaded = true;
    }
    else
    {
        TextureUploadImages images;
        // Nothing has been uploaded when this fails, so the pixels are kept, even for an
        // unreadable texture.
        if (!PrepareUploadImages(images))
            return;
        UploadImages(m_TexID, images.scaled.get(), m_GLWidth, m_GLHeight, images.scaledFormat,
                     dontReuseTextures || !m_Uploaded);
        m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
        m_Uploaded = true;

        // Must be read before the next line sets the flag, or the first upload would not count as
        // new.
        const bool anew = dontReuseTextures || !m_UnscaledUploaded;
        // Set ahead of the uploads because GetUnscaledTextureID returns m_TexID until then, and
        // the padded copy would replace the scaled one.
        m_UnscaledUploaded = true;
        // Data that could not be decoded for the scaled copy cannot be for
        // the padded one either, unless the GL takes it as it is: the padded
        // texture shows the same magenta, and the fault is told once.
        if (images.undecodable && !g_GfxDevice->UploadsCompressed(m_TextureFormat))
            UploadImages(GetUnscaledTextureID(), images.scaled.get(), m_GLWidth, m_GLHeight, images.scaledFormat, anew);
        else
            UploadImages(GetUnscaledTextureID(), images.padded.get(), m_GLWidth, m_GLHeight, m_TextureFormat, anew);
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), m_MipMap);
    }

    // Comes after the uploads, which still read the buffer. The size goes to 0 with it, while the
    // sides and format stay and still describe the device texture.
    if (!m_IsReadable)
    {
        std::free(m_ImageData);
        m_ImageData = nullptr;
        m_CompleteImageSize = 0;
    }
}

void Texture2D::UpdateImageData()
{
    // The levels must be rebuilt first, since the upload sends the whole chain as it stands in the
    // buffer.
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

void Texture2D::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    // The padded name is set up only once something has been uploaded to it.
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

void Texture2D::ReloadToGfxDevice()
{
    // Set by Apply when it gives up the pixels: reading the file again would not bring back what
    // scripts wrote.
    if (m_ReloadForbidden)
        return;
    if (m_ImageData != nullptr || m_IsReadable)
    {
        if (m_Uploaded && g_GfxDevice != nullptr)
            g_GfxDevice->DeleteTexture(m_TexID);
        if (m_UnscaledUploaded && g_GfxDevice != nullptr)
            g_GfxDevice->DeleteTexture(m_UnscaledTexID);
        // With the flags cleared and the argument true, both names are filled as new textures and
        // not updated in place.
        m_Uploaded = m_UnscaledUploaded = false;
        UploadTexture(true);
        return;
    }
    // The pixels went with the upload: read them again from the asset file,
    // whose wake-up uploads them, and keep the settings made since loading.
    const TextureSettings settings = m_TextureSettings;
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    if (provider == nullptr || !provider->ReloadFromDisk(*this))
        return;
    m_TextureSettings = settings;
    // The wake-up during the reload applied the file's settings, so the kept ones must be pushed
    // again.
    ApplySettings();
}

// ---- Waking and the pending uploads ---------------------------------------------------------

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An object just created or copied may have no pixels yet; uploading then would log an error
    // for a normal state.
    if ((mode == kAwakeFromCreate || mode == kAwakeFromCopy) && m_ImageData == nullptr)
        return;
    // A texture that IntegratePendingTextures has already uploaded is not sent a second time when
    // this bit is set.
    if ((mode & 2) != 0 && m_Uploaded)
        return;
    UploadTexture(false);
}

void Texture2D::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    {
        Mutex::AutoLock lock(s_PendingMutex);
        // The index is recorded just before the push, and both happen under one lock, so it is the
        // slot the texture gets. A texture already waiting is not queued twice.
        if (s_PendingSlots.emplace(this, s_PendingTextures.size()).second)
            s_PendingTextures.push_back(this);
    }
    // Gives the main thread, which uploads the list, a moment on a device of
    // one processor: a millisecond a texture, in proportion to the file.
    Thread::Sleep(0.001);
}

void Texture2D::IntegratePendingTextures()
{
    // Locked by hand, not with AutoLock, because the batch size decides below whether the lock is
    // released before or after the uploads.
    s_PendingMutex.Lock();
    std::vector<Texture2D*> batch;
    // Taking the whole list leaves an empty one, so the loading thread can queue new textures
    // while this batch uploads, provided the lock is released early.
    batch.swap(s_PendingTextures);
    // Freed, not cleared: a clear walks every bucket the largest load made.
    if (!s_PendingSlots.empty())
        std::unordered_map<const Texture2D*, size_t>().swap(s_PendingSlots);
    int64_t batchBytes = 0;
    for (const Texture2D* texture : batch)
        batchBytes += texture != nullptr ? texture->m_CompleteImageSize : 0;
    // A small batch lets the loading thread go on at once; a large one holds
    // it back until the device has taken the memory.
    const bool holdMutex = batchBytes > kPendingBatchReleaseBytes;
    if (!holdMutex)
        s_PendingMutex.Unlock();
    s_LastIntegrationHeldMutex = holdMutex;
    for (Texture2D* texture : batch)
    {
        // A null entry was destroyed while it waited. One without pixels is passed over, as
        // UploadTexture would log an error for it.
        if (texture != nullptr && texture->m_ImageData != nullptr)
            texture->UploadTexture(false);
    }
    if (holdMutex)
        s_PendingMutex.Unlock();
}

bool Texture2D::DidLastIntegrationHoldMutex()
{
    return s_LastIntegrationHeldMutex;
}

// ---- Script-facing operations -------------------------------------------------------------

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (!CheckReadable())
        return;
    if (makeNoLongerReadable)
    {
        // Both flags must be set before the upload, which frees the pixels only if the texture is
        // already marked unreadable.
        m_IsReadable = false;
        m_ReloadForbidden = true;
    }
    // A compressed texture skips the rebuild, which would only log an error, and uploads the
    // levels it has.
    if (updateMipmaps && !IsCompressedTextureFormat(m_TextureFormat))
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}

// Returns null when the object cannot be made or InitTexture refuses the size or format, and
// destroys the half-made object in that case.
Texture2D* Texture2D::CreateForScript(int width, int height, int format, bool mipmap)
{
    Object* object = Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal);
    Texture2D* texture = dynamic_cast<Texture2D*>(object);
    if (texture == nullptr)
    {
        if (object != nullptr)
            DestroySingleObject(object);
        return nullptr;
    }
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureInitMipMap : 0, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    // The buffer exists by now, so the early return for copies does not apply and this call makes
    // the first upload.
    texture->AwakeFromLoad(kAwakeFromCopy);
    return texture;
}
