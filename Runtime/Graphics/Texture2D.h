#pragma once
// Texture2D: the texture whose pixels live in memory. One buffer holds
// m_ImageCount images of the same size and format one after another, each
// level 0 first and, with m_MipMap, its whole chain behind it; rows run bottom
// to top. Cube maps and volume textures derive from it and only change the
// image count, the size rules and the upload.
//
// A texture whose sides are not powers of two keeps that size in memory and
// goes to the device twice: resampled to the next power of two (the texture
// name) and padded to it, the border repeated (the unscaled texture name).
//
// Textures read on the loading thread wait in a pending list until the main
// thread uploads them (IntegratePendingTextures); that list and its mutex are
// the only state shared between threads.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <memory>

class ImageReference;
class Image;

// An error of the texture whose member function logs it, naming the texture
// as the entry's object.
#define TextureError(message) LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID())

// InitTexture's flags.
enum TextureInitFlags
{
    kTextureInitMipMap = 1 << 0,
    // The device textures stay and only the buffer is replaced (the previous
    // buffer is freed).
    kTextureInitKeepDeviceTextures = 1 << 2,
};

// What goes to the device for a texture whose sides are not powers of two:
// every image with its chain at the device size, resampled and padded.
struct TextureUploadImages
{
    std::unique_ptr<uint8_t[]> scaled;
    std::unique_ptr<uint8_t[]> padded;
    int scaledFormat = 0;
    // The source could not be decoded: the scaled copy is magenta (told once).
    bool undecodable = false;
};

// The largest side a texture may have.
constexpr int kMaxTextureSide = 10000;

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE()

public:
    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Queues the texture for its upload on the main thread.
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return 128; }

    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* out, int imageIndex = 0) const override;
    int GetUnscaledTextureID() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToGfxDevice() override;

    // ---- Slots of the texture kinds that hold pixels ---------------------------------
    virtual void UploadTexture(bool dontReuseTextures);
    // Sizes the buffer for imageCount images; its contents are undefined.
    // False (logged, texture unchanged) for sides outside 0-10000 or an
    // invalid format; false with the old data released when the size does
    // not fit 32 bits.
    virtual bool InitTexture(int width, int height, int format, int flags, int imageCount = 1);
    // Rebuilds the mip levels, then uploads.
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();

    // ---- Pixels -------------------------------------------------------------------------
    bool Resize(int width, int height, int format, bool hasMipMap);
    // A reference into the buffer; false without data or for a compressed format.
    bool GetImageReference(ImageReference* out, int imageIndex, int mipLevel) const;
    bool CopyMipToImage(const ImageReference& dst, bool scale, int imageIndex) const;
    // Writes the level as RGBA32 pixels into buffer (level width x height x 4 bytes).
    bool GetPixels32Decompressed(int mipLevel, uint8_t* buffer) const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                   int mipLevel, int imageIndex);
    void RebuildMipMap();
    // False (logged) without data or past 32 bits.
    bool PrepareUploadImages(TextureUploadImages& images) const;
    int CountDataMipmaps() const;
    int CountGLMipmaps() const;

    // ---- Script-facing operations ------------------------------------------------------
    // What the script Apply does: optionally drops readability for good, then
    // rebuilds the mip levels (uncompressed formats) and uploads.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Null (logged) when the arguments are refused; else a texture woken with mode 4.
    static Texture2D* CreateForScript(int width, int height, int format, bool mipmap);

    // ---- Accessors --------------------------------------------------------------------------
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    uint8_t* GetRawImageData() { return m_ImageData; }
    const uint8_t* GetRawImageData() const { return m_ImageData; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    // A side of 0: no pixels, nothing to copy, scale or upload.
    bool IsEmpty() const { return m_Width == 0 || m_Height == 0; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsReloadForbidden() const { return m_ReloadForbidden; }
    // Set for pixels made at run time that no asset file holds.
    void SetReloadForbidden(bool forbidden) { m_ReloadForbidden = forbidden; }

    // Main thread: uploads every texture the loading thread queued. A batch
    // of more than 0x80000 bytes keeps the pending-list mutex until its
    // uploads are done, which holds the loading thread back.
    static void IntegratePendingTextures();
    // The batch size above which the mutex stays held.
    static constexpr int64_t kPendingBatchReleaseBytes = 0x80000;
    // Tests: whether the mutex was still held when the last batch uploaded.
    static bool DidLastIntegrationHoldMutex();

protected:
    ~Texture2D() override;

    // Frees the buffer and the device textures.
    void ReleaseTextureData();
    // Device size, texel size and the power-of-two flag from m_Width, m_Height.
    void UpdateDeviceSize();
    // The size of one image with or without its chain; -1 past 32 bits.
    int64_t ComputeCompleteImageSize(int width, int height, int format, bool mipMap) const;
    // The fewest images a stored texture of this kind holds.
    virtual int GetMinimumImageCount() const { return 1; }
    // Every image of the buffer uploaded to one texture name.
    void UploadImages(int textureName, const uint8_t* data, int width, int height, int format, bool anew);

    uint8_t* m_ImageData;
    int m_Width;
    int m_Height;
    int m_TextureFormat;
    int m_CompleteImageSize;
    int m_UnscaledTexID;
    int m_ImageCount;
    int m_TextureDimension;
    int m_GLWidth;
    int m_GLHeight;
    bool m_MipMap;
    bool m_PowerOfTwo;
    bool m_Uploaded;
    bool m_UnscaledUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_ReloadForbidden;

private:
    template <class TransferFunction>
    void TransferImageData(TransferFunction& transfer);
    // Whether the stored header describes a buffer of exactly dataSize bytes;
    // the refusal is logged.
    bool IsStoredImageDataValid(int64_t dataSize);
    void CopyPaddedCompressedLevel(uint8_t* dst, int dstWidth, int dstHeight, int imageIndex) const;
    bool CheckReadable() const;
};
