// Texture2D, Cubemap and Texture3D on a device that records GL: sizes and
// refusals, the two uploads of a texture whose sides are not powers of two,
// pixel writes, the stored form and its refusal of damaged data, and the
// pending uploads of the loading thread.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Graphics/Texture2DTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Adds nothing of its own: it gives these tests their suite name, while the device and the
// destruction of made textures come from TextureDeviceTest.
class Texture2DTest : public TextureDeviceTest
{
};

std::vector<UInt8> WriteTexture(Texture2D& texture)
{
    return WriteObjectToBytes(texture);
}

void ReadTexture(std::vector<UInt8>& bytes, Texture2D& texture)
{
    ReadObjectFromBytes(bytes, texture);
}

// Overwrites four bytes, lowest first, so that one field of a written stream can be changed in
// place: 20000 (0x4E20) becomes 20 4E 00 00. The caller keeps offset + 4 within the vector. The
// cast to UInt32 gives a negative value plain bit shifts, so -1 becomes four FF bytes.
void PutSInt32(std::vector<UInt8>& bytes, size_t offset, SInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = UInt8(UInt32(value) >> (8 * i));
}
} // namespace

TEST_F(Texture2DTest, InitTextureChecksSidesAndFormat)
{
    struct Case
    {
        int width, height, format;
        bool ok;
        const char* message;
    };
    // The limit is inclusive: 10000 is accepted, 10001 refused, whatever smaller size the device
    // reports. The first case asks for 10000 x 10000 x 4 = 400,000,000 bytes. The messages must
    // match the logged text letter for letter, "widht" included.
    const Case cases[] = {
        {10000, 10000, kTexFormatRGBA32, true, nullptr},
        {10001, 4, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {4, -1, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {-1, 4, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {4, 4, 99, false, "TextureFormat is invalid!"},
        {4, 4, 0, false, "TextureFormat is invalid!"},
    };
    for (const Case& c : cases)
    {
        // Each case has a log and a texture of its own, so neither a message nor a buffer from an
        // earlier case can satisfy the checks.
        LogCapture log;
        Texture2D* texture = MakeTexture();
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, 0, 1), c.ok) << c.width << "x" << c.height;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.width << "x" << c.height;
        }
        EXPECT_EQ(texture->GetRawImageData() != nullptr, c.ok);
    }
}

TEST_F(Texture2DTest, NonPowerOfTwoTexturesUploadScaledAndPadded)
{
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGB24, kTextureInitMipMap, 1));
    // Each side rises to the next power of two. The data chain halves from 100, rounding down
    // (100, 50, 25, 12, 6, 3, 1), which makes seven levels; the device chain starts at 128 and
    // needs eight.
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_FALSE(texture->IsPowerOfTwo());
    EXPECT_EQ(texture->CountDataMipmaps(), 7);
    EXPECT_EQ(texture->CountGLMipmaps(), 8);

    ImageReference level0;
    ASSERT_TRUE(texture->GetImageReference(&level0, 0, 0));
    // Each pixel holds its own coordinates, which fit in a byte here, so a pixel of the padded
    // copy tells which source pixel it came from. Reading 99, 20 at (127, 20) shows that the edge
    // column was repeated.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* pixel = level0.GetRowPtr(y) + x * 3;
            pixel[0] = uint8_t(x);
            pixel[1] = uint8_t(y);
            pixel[2] = 7;
        }

    TextureUploadImages images;
    ASSERT_TRUE(texture->PrepareUploadImages(images));
    EXPECT_EQ(images.scaledFormat, kTexFormatRGB24);
    // Wraps the padded buffer without copying it. Its rows are 128 * 3 = 384 bytes apart, not the
    // 300 bytes of the source's pixels.
    ImageReference padded(128, 64, 128 * 3, kTexFormatRGB24, images.padded.get());
    auto at = [&](int x, int y) {
        const uint8_t* pixel = padded.GetRowPtr(y) + x * 3;
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };
    EXPECT_EQ(at(10, 20), (std::vector<int>{10, 20, 7})) << "source pixels at the start";
    EXPECT_EQ(at(127, 20), (std::vector<int>{99, 20, 7})) << "the last column repeated";
    EXPECT_EQ(at(30, 63), (std::vector<int>{30, 59, 7})) << "the last row repeated";

    m_GL.Clear();
    texture->UploadTexture(false);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(texture->IsUnscaledUploaded());
    // The scaled and the padded copy live in separate device textures, each with a full chain,
    // hence the doubled count below.
    EXPECT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_EQ(m_GL.Count("TexImage2D"), 16) << "eight device levels, twice";
}

TEST_F(Texture2DTest, PowerOfTwoTexturesUploadOnce)
{
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1));
    m_GL.Clear();
    texture->UploadTexture(false);
    // A single level and no second copy: both sides are powers of two already, so the unscaled ID
    // is simply the ordinary one.
    EXPECT_EQ(m_GL.Count("TexImage2D"), 1);
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
}

TEST_F(Texture2DTest, CompressedLevelsArePaddedWithWholeBlocksAndZeros)
{
    // 10x6 DXT1 is 3x2 blocks of 8 bytes; its 16x8 device image is 4x2 blocks.
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(10, 6, kTexFormatDXT1, 0, 1));
    // The blocks are filled with 1 to 6, which leaves 0 to mark padding. With three blocks in a
    // source row, the second row starts at block 3, filled with 4.
    for (int block = 0; block < 6; ++block)
        std::memset(texture->GetRawImageData() + block * 8, block + 1, 8);
    TextureUploadImages images;
    ASSERT_TRUE(texture->PrepareUploadImages(images));
    // The padded image has four blocks in a row, so row 1, column 2 is block 6; its last byte, at
    // 6 * 8 + 7 = 55, must be 6. Column 3 lies outside the source and holds zeros, where an
    // uncompressed format would repeat its edge.
    const int expected[2][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(images.padded[(row * 4 + column) * 8 + 7], expected[row][column]) << row << "," << column;
    }
    EXPECT_EQ(images.scaledFormat, kTexFormatRGBA32) << "compressed sources are resampled decoded";
}

// Scaling a compressed texture decodes it; DXT has no decoder here, and its
// scaled copy was uploaded as the heap left it.
TEST_F(Texture2DTest, AnUndecodableCompressedTextureScalesToMagentaWithOneWarning)
{
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(10, 6, kTexFormatDXT1, kTextureInitMipMap, 1));
    std::memset(texture->GetRawImageData(), 0x42, size_t(texture->GetCompleteImageSize()));
    LogCapture log;
    TextureUploadImages images;
    ASSERT_TRUE(texture->PrepareUploadImages(images));
    EXPECT_EQ(log.CountOfType(LogType_Warning), 1);
    EXPECT_TRUE(log.Contains("cannot be decoded here to scale it"));
    // 16x8 is the device size of a 10x6 texture. Each pixel is compared whole, with 255, 0, 255,
    // 255 being opaque magenta, and ASSERT stops at the first wrong one instead of reporting them
    // all.
    const int64_t scaledBytes = CalculateImageMipMapSize(16, 8, kTexFormatRGBA32);
    for (int64_t pixel = 0; pixel < scaledBytes / 4; ++pixel)
    {
        const uint8_t* rgba = images.scaled.get() + pixel * 4;
        ASSERT_EQ(std::vector<int>(rgba, rgba + 4), (std::vector<int>{255, 0, 255, 255})) << pixel;
    }
}

// With no GL format and no decoder, both copies of a texture whose sides are
// not powers of two show magenta, and the upload says so once, not once per copy.
TEST_F(Texture2DTest, AnUndecodableNonPowerOfTwoTextureWarnsOncePerUpload)
{
    for (int format : {int(kTexFormatDXT3), int(kTexFormatDXT5), int(kTexFormatATC_RGBA8)})
    {
        Texture2D* texture = MakeTexture();
        ASSERT_TRUE(texture->InitTexture(10, 6, format, kTextureInitMipMap, 1));
        std::memset(texture->GetRawImageData(), 0x42, size_t(texture->GetCompleteImageSize()));
        m_GL.Clear();
        LogCapture log;
        SetConsoleMuted(true);
        texture->UploadTexture(false);
        // Unmuted straight after the upload, ahead of the ASSERTs that may leave the test early,
        // so that a failure doesn't leave the console muted for later tests.
        SetConsoleMuted(false);
        EXPECT_EQ(log.CountOfType(LogType_Warning), 1) << format;
        EXPECT_TRUE(m_GL.Find("CompressedTexImage2D").empty()) << format;
        const std::vector<GLCall> uploads = m_GL.Find("TexImage2D");
        ASSERT_EQ(uploads.size(), size_t(2 * texture->CountGLMipmaps())) << format;
        // Just the first pixel of each level is compared, since the 1x1 level has no more than
        // these four bytes.
        for (const GLCall& upload : uploads)
            ASSERT_EQ(std::vector<uint8_t>(upload.bytes.begin(), upload.bytes.begin() + 4),
                      (std::vector<uint8_t>{255, 0, 255, 255}))
                << format;
    }
}

// ETC levels hold whole 4x4 blocks, as the decoder and the GL read them:
// sized by its pixels, a 6x6 image was read past its buffer.
TEST_F(Texture2DTest, ETCLevelsHoldWholeBlocks)
{
    Texture2D* single = MakeTexture();
    ASSERT_TRUE(single->InitTexture(6, 6, kTexFormatETC_RGB4, 0, 1));
    // Two by two blocks of 8 bytes. Counted by pixels at 4 bits each, 6x6 would come to only 18
    // bytes.
    EXPECT_EQ(single->GetCompleteImageSize(), 32);
    std::memset(single->GetRawImageData(), 0x42, 32);
    // Sized by the 6x6 pixels and not by the 8x8 that the blocks cover, so the decoder has to
    // leave out the pixels beyond the image's edge.
    std::vector<uint8_t> pixels(6 * 6 * 4);
    EXPECT_TRUE(single->GetPixels32Decompressed(0, pixels.data()));
    single->UploadTexture(false);
    EXPECT_TRUE(single->IsUploaded());

    Texture2D* chain = MakeTexture();
    ASSERT_TRUE(chain->InitTexture(12, 12, kTexFormatETC_RGB4, kTextureInitMipMap, 1));
    // The levels are 12, 6, 3 and 1 pixels wide, which takes 9, 4, 1 and 1 blocks of 8 bytes: 120
    // bytes in all. Even the 1x1 level holds a whole block.
    EXPECT_EQ(chain->GetCompleteImageSize(), 72 + 32 + 8 + 8);
    std::memset(chain->GetRawImageData(), 0x42, size_t(chain->GetCompleteImageSize()));
    for (int level = 0; level < 4; ++level)
    {
        const int side = std::max(12 >> level, 1);
        std::vector<uint8_t> levelPixels(size_t(side * side * 4));
        EXPECT_TRUE(chain->GetPixels32Decompressed(level, levelPixels.data())) << level;
    }
    chain->UploadTexture(false);
    EXPECT_TRUE(chain->IsUnscaledUploaded());
}

// PVRTC images are at least 8x8 (4 bits) or 16x8 (2 bits) pixels of 8-byte
// blocks: a 5x6 one is 32 bytes, read as such when padded (found by
// fuzzing: read as 16-byte blocks it was read past its buffer).
TEST_F(Texture2DTest, APVRTCImageIsPaddedWithinItsBytes)
{
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(5, 6, kTexFormatPVRTC_RGB4, 0, 1));
    ASSERT_EQ(texture->GetCompleteImageSize(), 32);
    // The bytes run from 1 to 32, so a block that is moved, repeated or zeroed shows. The device
    // image is 8x8 and also takes 32 bytes, so padding comes down to a plain copy.
    for (int i = 0; i < 32; ++i)
        texture->GetRawImageData()[i] = uint8_t(i + 1);
    TextureUploadImages images;
    ASSERT_TRUE(texture->PrepareUploadImages(images));
    EXPECT_EQ(std::vector<uint8_t>(images.padded.get(), images.padded.get() + 32),
              std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 32));
}

TEST_F(Texture2DTest, PixelWritesAreCheckedAndLogged)
{
    Texture2D* texture = MakeTexture();
    // One capture spans the whole test, which works because each step looks for a text of its own.
    LogCapture log;
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(log.Contains("has no data"));

    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipMap, 1));
    // The first argument is the image index. The texture was made with one image, so 1 is already
    // past the end.
    texture->SetPixel(1, 0, 0, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
    const ColorRGBAf colours[1] = {ColorRGBAf(0, 1, 0, 1)};
    // A 4x4 texture has levels 0, 1 and 2 (4, 2 and 1 pixels wide), so mip level 3 is the first
    // one that doesn't exist.
    texture->SetPixels(0, 0, 1, 1, 1, colours, 3, 0);
    EXPECT_TRUE(log.Contains("Invalid mip level"));

    texture->SetPixel(0, 5, 1, ColorRGBAf(1, 0, 0, 1)); // wraps to (1, 1)
    ImageReference level0;
    ASSERT_TRUE(texture->GetImageReference(&level0, 0, 0));
    // Byte 4 of row 1 is the red of pixel (1, 1), at four bytes a pixel.
    EXPECT_EQ(level0.GetRowPtr(1)[4], 255);

    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, 0, 1));
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    // This call meets a compressed texture without a mip chain and need only return. The message
    // is looked for after the second call, when there is a chain to rebuild.
    texture->RebuildMipMap();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, kTextureInitMipMap, 1));
    texture->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(Texture2DTest, UploadingAnUnreadableTextureDropsItsPixels)
{
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // The second argument gives up the copy in memory: after Apply the buffer is gone and its size
    // reads 0, so a later reload has no pixels to send.
    texture->Apply(false, true);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    EXPECT_TRUE(texture->IsReloadForbidden());
    m_GL.Clear();
    texture->ReloadToGfxDevice();
    EXPECT_EQ(m_GL.Count("TexImage2D"), 0) << "a script made it unreadable: it can never come back";
}

TEST_F(Texture2DTest, InitTextureKeepingDeviceTexturesFreesTheOldBuffer)
{
    // Leak-checked under the address sanitizer.
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    texture->UploadTexture(false);
    // The 4x4 buffer is replaced, yet the device texture stays. IsUploaded therefore remains true
    // although no UploadTexture has followed for the new 8x8 data.
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, kTextureInitKeepDeviceTextures, 1));
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetDataWidth(), 8);
}

TEST_F(Texture2DTest, EmptyTexturesHaveNothingToCopyOrUpload)
{
    // Found by fuzzing: a side of 0 with mip levels.
    struct Case
    {
        int width, height, format;
    };
    const Case cases[] = {{3336, 0, kTexFormatRGB24Variant}, {0, 7, kTexFormatRGBA32}, {0, 0, kTexFormatDXT1}};
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture();
        // A side of 0 is accepted, unlike a side of -1, so each call below has to cope with a
        // texture that has no pixels.
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, kTextureInitMipMap, 1));
        texture->RebuildMipMap();
        uint8_t pixels[16];
        EXPECT_FALSE(texture->CopyMipToImage(ImageReference(1, 1, 4, kTexFormatRGBA32, pixels), false, 0));
        EXPECT_FALSE(texture->GetPixels32Decompressed(0, pixels));
        ImageReference level;
        EXPECT_FALSE(texture->GetImageReference(&level, 0, 0));
        const ColorRGBAf colors[16] = {};
        texture->SetPixels(0, 0, 1, 4, 16, colors, 0, 0); // found by fuzzing: read and written past the buffer
        m_GL.Clear();
        texture->UploadTexture(false);
        // Both entry points are counted, since the DXT1 case could be sent either compressed or
        // decoded.
        EXPECT_EQ(m_GL.Count("TexImage2D") + m_GL.Count("CompressedTexImage2D"), 0) << c.width << "x" << c.height;
    }
}

TEST_F(Texture2DTest, StoredTexturesRoundTrip)
{
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->InitTexture(5, 3, kTexFormatRGB24, kTextureInitMipMap, 1));
    // Multiples of 7 taken modulo 256 don't repeat within 256 bytes, so a shifted or swapped part
    // of the data shows in the comparison.
    for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
        texture->GetRawImageData()[i] = uint8_t(i * 7);
    std::vector<UInt8> bytes = WriteTexture(*texture);
    Texture2D* copy = MakeTexture();
    ReadTexture(bytes, *copy);
    ASSERT_NE(copy->GetRawImageData(), nullptr);
    // The copy must come back with both of its sizes: 5 pixels wide in memory and 8, the next
    // power of two, on the device.
    EXPECT_EQ(copy->GetDataWidth(), 5);
    EXPECT_EQ(copy->GetGLWidth(), 8);
    EXPECT_FALSE(copy->IsPowerOfTwo());
    EXPECT_EQ(std::memcmp(copy->GetRawImageData(), texture->GetRawImageData(), texture->GetCompleteImageSize()), 0);
}

TEST_F(Texture2DTest, DamagedStoredTexturesAreRefused)
{
    // Offsets in the stream of a texture with an empty name.
    enum
    {
        // A field added to the stored form ahead of one of these moves it, and the cases below
        // would then damage something else.
        kWidth = 4,
        kCompleteImageSize = 12,
        kFormat = 16,
        kImageCount = 24,
        kDataSize = 52,
    };
    struct Case
    {
        const char* what;
        size_t offset;
        SInt32 value;
        const char* message;
    };
    const char* const kMismatch = "does not match its size, format and image count";
    // The source holds 4 x 4 x 4 = 64 bytes, so 65 is one byte too many and a data size of 60 is
    // four short. The huge count times 64 doesn't fit in 32 bits: the check must refuse it, not
    // compare a wrapped product.
    const Case cases[] = {
        {"format 99", kFormat, 99, "TextureFormat is invalid!"},
        {"width 20000", kWidth, 20000, "Texture has out of range widht / height"},
        {"negative count", kImageCount, -1, kMismatch},
        {"zero count", kImageCount, 0, kMismatch},
        {"complete size one byte off", kCompleteImageSize, 64 + 1, kMismatch},
        {"data size mismatch", kDataSize, 60, kMismatch},
        {"huge count", kImageCount, 0x7fffffff, kMismatch},
    };
    Texture2D* source = MakeTexture();
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    const std::vector<UInt8> written = WriteTexture(*source);
    for (const Case& c : cases)
    {
        // Each case starts from an undamaged copy, so exactly one field is wrong at a time.
        std::vector<UInt8> bytes = written;
        PutSInt32(bytes, c.offset, c.value);
        LogCapture log;
        Texture2D* texture = MakeTexture();
        ReadTexture(bytes, *texture);
        EXPECT_EQ(texture->GetRawImageData(), nullptr) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what;
        // A refused texture is still a usable object: uploading it has to log and return, without
        // reading the missing buffer.
        texture->UploadTexture(false);
        EXPECT_TRUE(log.Contains("No Texture memory available to upload")) << c.what;
    }
}

TEST_F(Texture2DTest, PendingBatchesAboveTheLimitHoldTheLoadingThread)
{
    struct Case
    {
        int64_t bytes;
        bool held;
    };
    // RGBA32 rows of 1024 bytes: 512 rows are exactly 0x80000 bytes.
    const Case cases[] = {{0x80000, false}, {0x80000 + 1, true}};
    for (const Case& c : cases)
    {
        Texture2D* large = MakeTexture();
        Texture2D* small = MakeTexture();
        ASSERT_TRUE(large->InitTexture(256, 512, kTexFormatRGBA32, 0, 1));
        // The small texture carries the excess. For 0x80000 it is 0x0 and adds nothing; for
        // 0x80001 it is 1x1 in Alpha8, one byte over the limit.
        ASSERT_TRUE(small->InitTexture(int(c.bytes - 0x80000), c.bytes > 0x80000 ? 1 : 0, kTexFormatAlpha8, 0, 1));
        std::thread loader([&] {
            large->AwakeFromLoadThreaded();
            small->AwakeFromLoadThreaded();
        });
        // Joined before the integration, so both textures are waiting and count as one batch,
        // whatever the timing of the threads.
        loader.join();
        m_GL.Clear();
        Texture2D::IntegratePendingTextures();
        EXPECT_EQ(Texture2D::DidLastIntegrationHoldMutex(), c.held) << c.bytes;
        // The small texture isn't checked, because in the first case it has no pixels to upload.
        EXPECT_TRUE(large->IsUploaded());
        Texture2D::IntegratePendingTextures();
        // The flag speaks of the latest integration, so one that finds nothing waiting sets it
        // back to false.
        EXPECT_FALSE(Texture2D::DidLastIntegrationHoldMutex()) << "the list was taken whole";
    }
}

// Thousands of small textures woken on the loading thread: the list waits
// for the main thread in one piece, and one destroyed while it waits is
// passed over.
TEST_F(Texture2DTest, TexturesWaitingForTheMainThreadUploadOnceAndOneDestroyedIsPassedOver)
{
    const int kCount = 2000;
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kCount; ++i)
    {
        textures.push_back(MakeTexture());
        ASSERT_TRUE(textures.back()->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    }
    std::thread loader([&] {
        for (Texture2D* texture : textures)
            texture->AwakeFromLoadThreaded();
        // Woken a second time while it still waits. It must be uploaded once all the same; a
        // second upload would raise the count below from 1999 to 2000.
        textures[0]->AwakeFromLoadThreaded();
    });
    loader.join();
    // Destroyed between waking and integration. Its entry in textures dangles from here on, so the
    // loop below checks 999 and 1001 and steps around 1000.
    DestroySingleObject(textures[kCount / 2]);
    m_GL.Clear();
    Texture2D::IntegratePendingTextures();
    // 128,000 bytes are well below the 0x80000 (524,288) above which a batch holds the mutex: the
    // size counts, not the number of textures.
    EXPECT_FALSE(Texture2D::DidLastIntegrationHoldMutex()) << "2,000 x 64 bytes is a small batch";
    EXPECT_EQ(kCount - 1, m_GL.Count("TexImage2D")) << "each once, the destroyed one not";
    for (int i : {0, kCount / 2 - 1, kCount / 2 + 1, kCount - 1})
        EXPECT_TRUE(textures[i]->IsUploaded()) << i;
    m_GL.Clear();
    Texture2D::IntegratePendingTextures();
    EXPECT_EQ(0, m_GL.Count("TexImage2D")) << "the list was taken whole";
}

TEST_F(Texture2DTest, CubemapAndVolumeSizeRules)
{
    struct Case
    {
        int width, height;
        bool ok;
        const char* message;
    };
    // The 48x48 case is square, so it gets past the first rule and is refused by the second.
    const Case cases[] = {{64, 32, false, "Cubemap faces must be square"},
                          {48, 48, false, "Texture has non-power of two size"},
                          {64, 64, true, nullptr}};
    for (const Case& c : cases)
    {
        LogCapture log;
        Cubemap* cubemap = m_Made.Produce<Cubemap>();
        ASSERT_NE(cubemap, nullptr);
        // No image count is passed: the six faces come from the cubemap itself.
        EXPECT_EQ(cubemap->InitTexture(c.width, c.height, kTexFormatRGBA32, 0), c.ok);
        if (c.ok)
            EXPECT_EQ(cubemap->GetImageCount(), 6);
        else
            EXPECT_TRUE(log.Contains(c.message));
    }
    EXPECT_EQ(Object::Produce(ClassID_Texture3D, 0, nullptr, CreateNormal), nullptr) << "never registered";
    Texture3D* volume = MakeVolumeTexture();
    LogCapture log;
    // The last argument is the depth, which follows the same rule as the sides: 3 is refused,
    // while 2 is accepted and gives two images.
    EXPECT_FALSE(volume->InitTexture(4, 4, kTexFormatRGBA32, 0, 3));
    EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    EXPECT_TRUE(volume->InitTexture(4, 4, kTexFormatRGBA32, 0, 2));
    EXPECT_EQ(volume->GetImageCount(), 2);
    volume->UploadTexture(false);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
}

TEST_F(Texture2DTest, CubemapsOnADeviceWithoutThemStayInMemory)
{
    Cubemap* cubemap = m_Made.Produce<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(8, 8, kTexFormatRGBA32, 0));
    // Switched off after InitTexture has succeeded, so the missing support is first met when the
    // cubemap awakes. It must then skip the upload and keep its pixels.
    g_GraphicsCaps.hasCubeMaps = false;
    cubemap->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_FALSE(cubemap->IsUploaded());
    EXPECT_NE(cubemap->GetRawImageData(), nullptr);
}
