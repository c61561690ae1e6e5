// Texture uploads, sampler settings and render surfaces as the GL sees them,
// on the recorder: formats and their fallbacks, levels, conversions, and
// the frame-buffer calls of render targets.

#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// What Mesa offers here: ETC1, DXT1 under its own name, max level, npot,
// frame buffers and 24-bit depth; no PVRTC and no DXT3/5.
const char* const kMesaLikeExtensions =
    "GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_compression_dxt1 GL_APPLE_texture_max_level "
    "GL_OES_texture_npot GL_OES_depth24 GL_EXT_texture_filter_anisotropic";

// Fixture for a device created against the recorder with the extension list above. A test calls
// the device and then reads the recorded GL calls from m_GL. RenderSurfaces extends it for render
// targets, so a change to the extensions or to the device setup here reaches those tests too.
class TextureUpload : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        // Put into the recorder before the device is created, so that a query made during creation
        // finds it. SamplerSettings asks for an anisotropy of 16 and expects this 2 in the GL
        // call.
        m_GL.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 2;
        CreateDevice(kMesaLikeExtensions, 2);
    }

    // The console lines printed while running body.
    template <class Body> std::string ConsoleOf(Body body)
    {
        // The gate lets console output through to stdout, where the capture picks it up. Capture
        // has to begin before body runs, and the console is reset afterwards so the open gate does
        // not carry over into later tests.
        SetConsoleGate([] { return true; });
        ::testing::internal::CaptureStdout();
        body();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ResetConsoleForTesting();
        return printed;
    }

    // Finds uncompressed whole-level uploads; compressed levels and sub-images are recorded under
    // their own GL names. The args follow glTexImage2D: 1 is the level, 2 the internal format, 3
    // and 4 the size, 6 and 7 the format and type, 8 the pixel pointer. The field bytes holds the
    // pixel data that was sent.
    std::vector<GLCall> Uploads() const { return m_GL.Find("TexImage2D"); }
};

// One expected decision of ChooseUploadFormat. The flag compressed means the blocks go to GL
// unchanged, decompress means they are decoded first. A format that merely changes its pixel
// layout, such as ARGB32 to RGBA32, has both flags false.
struct ChoiceCase
{
    int format;
    int upload;
    bool compressed;
    bool decompress;
};

TEST_F(TextureUpload, EachFormatUploadsAsItselfOrItsFallback)
{
    // The compressed rows depend on the fixture's extension list: DXT1 and ETC stay compressed
    // because their extensions are present, while DXT5, PVRTC and ATC become RGBA32 with
    // decompress set. Adding an extension to that list means revisiting these rows.
    const ChoiceCase cases[] = {
        {kTexFormatAlpha8, kTexFormatAlpha8, false, false},
        {kTexFormatARGB4444, kTexFormatARGB4444, false, false},
        {kTexFormatRGBA32, kTexFormatRGBA32, false, false},
        {kTexFormatARGB32, kTexFormatRGBA32, false, false},
        {kTexFormatFloat128, kTexFormatRGBA32, false, false},
        {kTexFormatRGB24Variant, kTexFormatRGB24, false, false},
        {kTexFormatAlpha16, kTexFormatAlpha8, false, false},
        {kTexFormatDXT1, kTexFormatDXT1, true, false},
        {kTexFormatDXT5, kTexFormatRGBA32, false, true},
        {kTexFormatBlockFormat13, kTexFormatRGBA32, false, true},
        {kTexFormatPVRTC_RGBA2, kTexFormatRGBA32, false, true},
        {kTexFormatETC_RGB4, kTexFormatETC_RGB4, true, false},
        {kTexFormatATC_RGBA8, kTexFormatRGBA32, false, true},
    };
    // The loop uses EXPECT and not ASSERT, so a failed row does not return from the test and the
    // console is unmuted again below.
    SetConsoleMuted(true);
    for (const ChoiceCase& c : cases)
    {
        const TextureUploadFormat choice = ChooseUploadFormat(c.format);
        EXPECT_EQ(choice.format, c.upload) << c.format;
        EXPECT_EQ(choice.compressed, c.compressed) << c.format;
        EXPECT_EQ(choice.decompress, c.decompress) << c.format;
    }
    SetConsoleMuted(false);
}

TEST_F(TextureUpload, ConvertedFormatsReachGLInTheirFallbackLayout)
{
    // A single texel: its source bytes, the GL format and type it should arrive with, and the
    // exact bytes GL should receive.
    struct Case
    {
        int format;
        std::vector<uint8_t> source;
        GLenum glFormat;
        GLenum glType;
        std::vector<uint8_t> uploaded;
    };
    // Covers the conversion from float to byte: -1 clamps to 0, 0.5 gives 127.5 and rounds up to
    // 128, 2 clamps to 255, and NaN becomes 0.
    const float floats[4] = {-1.0f, 0.5f, 2.0f, std::nanf("")};
    std::vector<uint8_t> floatBytes(16);
    std::memcpy(floatBytes.data(), floats, 16);
    // In ARGB4444 the bytes 4C F8 are the little-endian word 0xF84C, so A=F, R=8, G=4, B=C. Moving
    // alpha to the low end gives 0x84CF, which is stored as CF 84. ARGB32 has its alpha byte
    // first, so 4 moves to the end. Alpha16 keeps the high byte of 0x1234.
    const Case cases[] = {
        {kTexFormatARGB32, {4, 1, 2, 3}, GL_RGBA, GL_UNSIGNED_BYTE, {1, 2, 3, 4}},
        {kTexFormatARGB4444, {0x4C, 0xF8}, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, {0xCF, 0x84}},
        {kTexFormatRGB24Variant, {7, 8, 9}, GL_RGB, GL_UNSIGNED_BYTE, {7, 8, 9}},
        {kTexFormatFloat128, floatBytes, GL_RGBA, GL_UNSIGNED_BYTE, {0, 128, 255, 0}},
        {kTexFormatAlpha16, {0x34, 0x12}, GL_ALPHA, GL_UNSIGNED_BYTE, {0x12}},
    };
    for (const Case& c : cases)
    {
        // Drops the calls of the previous row; otherwise the count of one upload would fail from
        // the second row on.
        m_GL.Clear();
        m_Device->UploadTexture2D(5, kTexDim2D, c.source.data(), 1, 1, c.format, 1, false, 0);
        const std::vector<GLCall> uploads = Uploads();
        // An ASSERT because uploads[0] is read next and would be out of range if nothing had been
        // sent.
        ASSERT_EQ(uploads.size(), 1u) << c.format;
        EXPECT_EQ(uploads[0].args[6], c.glFormat) << c.format;
        EXPECT_EQ(uploads[0].args[7], c.glType) << c.format;
        EXPECT_EQ(uploads[0].bytes, c.uploaded) << c.format;
    }
}

TEST_F(TextureUpload, SkippedAndOversizedLevelsLeaveGLLevelZeroFirst)
{
    // A full chain from 1024 down to 1 has 11 levels, which is the mip count passed below. The
    // contents do not matter here, only sizes and addresses.
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(1024, 1024, kTexFormatAlpha8)), 0);
    m_Device->UploadTexture2D(5, kTexDim2D, chain.data(), 1024, 1024, kTexFormatAlpha8, 11, false, 2);
    std::vector<GLCall> uploads = Uploads();
    // Skipping 2 of the 11 levels leaves 9. The 256 level becomes GL level 0 and the 1x1 level
    // becomes GL level 8, which is why the maximum level must be 8 and not 10.
    ASSERT_EQ(uploads.size(), 9u);
    EXPECT_EQ(uploads.front().args[1], 0);
    EXPECT_EQ(uploads.front().args[3], 256);
    EXPECT_EQ(uploads.back().args[1], 8);
    EXPECT_EQ(uploads.back().args[3], 1);
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, 8}));
    // Alpha8 rows are as wide in bytes as in texels, so the 2x2 and 1x1 levels have rows that are
    // not a multiple of four. With GL's default alignment of 4 it would expect padding between
    // rows that the chain does not have.
    EXPECT_TRUE(m_GL.Has("PixelStorei", {GL_UNPACK_ALIGNMENT, 1}));

    // A device that takes 256 at most: the two larger levels count as skipped.
    g_GraphicsCaps.maxTextureSize = 256;
    // Without this the nine uploads of the first half would be counted again.
    m_GL.Clear();
    m_Device->UploadTexture2D(5, kTexDim2D, chain.data(), 1024, 1024, kTexFormatAlpha8, 11, false, 0);
    uploads = Uploads();
    ASSERT_EQ(uploads.size(), 9u);
    EXPECT_EQ(uploads.front().args[1], 0);
    EXPECT_EQ(uploads.front().args[3], 256);
    EXPECT_EQ(uploads.front().args[4], 256);
    // At one byte per texel the two dropped levels take 1048576 + 262144 bytes, so the 256 level
    // begins 1310720 bytes into the chain.
    const size_t levelTwoOffset = size_t(CalculateMipMapOffset(1024, 1024, kTexFormatAlpha8, 2));
    // The recorder stores arguments as doubles, so the expected address is converted the same way.
    // Equality shows that Alpha8 data is handed to GL straight from the caller's chain, without a
    // converted copy in between.
    EXPECT_EQ(uploads.front().args[8], double(reinterpret_cast<uintptr_t>(chain.data() + levelTwoOffset)));
}

TEST_F(TextureUpload, PVRTCWithoutTheExtensionIsDecodedLevelByLevel)
{
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(8, 8, kTexFormatPVRTC_RGBA4)));
    // The fixed seed makes the block data the same on each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (uint8_t& byte : chain)
        byte = uint8_t(random());
    // The upload runs inside ConsoleOf because the warning is part of what is tested; the GL calls
    // are still recorded and are read after it.
    const std::string printed = ConsoleOf(
        [&] { m_Device->UploadTexture2D(5, kTexDim2D, chain.data(), 8, 8, kTexFormatPVRTC_RGBA4, 4, false, 0); });
    const std::string warning = "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    EXPECT_NE(printed.find(warning), std::string::npos);
    // The first and the last occurrence coincide only when the text appears once, so a warning
    // printed for each of the four levels would fail here.
    EXPECT_EQ(printed.find(warning), printed.rfind(warning)) << "once per upload";

    const std::vector<GLCall> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 4u);
    std::vector<uint8_t> expected(8 * 8 * 4);
    // The expected texels come from calling the decoder directly on the start of the chain. That
    // ties the upload to the decoder's result for level 0; the smaller levels are checked by size
    // and format.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 8, 8, chain.data(), 8, 8, expected.data()));
    EXPECT_EQ(uploads[0].bytes, expected);
    for (int level = 0; level < 4; ++level)
    {
        EXPECT_EQ(uploads[level].args[1], level);
        EXPECT_EQ(uploads[level].args[2], GL_RGBA);
        EXPECT_EQ(uploads[level].args[3], 8 >> level);
        EXPECT_EQ(uploads[level].args[7], GL_UNSIGNED_BYTE);
        // Four bytes per texel at sides 8, 4, 2 and 1 give 256, 64, 16 and 4 bytes. For level 1
        // the shift is 4 << 4 = 64. A level padded up to a larger block size would fail this.
        EXPECT_EQ(uploads[level].bytes.size(), size_t(4 << (2 * (3 - level)))) << "the level's own size";
    }
}

TEST_F(TextureUpload, CompressedFormatsWithoutGLOrDecoderShowMagentaWithOneWarning)
{
    // A PVRTC image whose sides are not powers of two is refused by the decoder.
    const std::pair<int, int> cases[] = {{kTexFormatDXT5, 8}, {kTexFormatATC_RGB4, 8}, {kTexFormatBlockFormat13, 8},
                                         {kTexFormatPVRTC_RGB4, 12}};
    for (const auto& [format, side] : cases)
    {
        // The chain has room for the full set of levels although just two are uploaded, so reads
        // stay inside it for each format.
        std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(side, side, format)), 0x11);
        m_GL.Clear();
        // Created anew for each format, so the count below starts at zero again.
        LogCapture log;
        SetConsoleMuted(true);
        m_Device->UploadTexture2D(5, kTexDim2D, chain.data(), side, side, format, 2, false, 0);
        SetConsoleMuted(false);
        // Two levels are uploaded but a single message is expected, so the report belongs to the
        // upload and not to the level.
        EXPECT_EQ(log.Count("cannot be decoded here"), 1) << format;
        const std::vector<GLCall> uploads = Uploads();
        // An undecodable texture still gets its two levels. They are filled with opaque magenta,
        // the four bytes 255, 0, 255, 255 for each texel, and the loop below compares them texel
        // by texel.
        ASSERT_EQ(uploads.size(), 2u);
        for (const GLCall& upload : uploads)
            for (size_t i = 0; i < upload.bytes.size(); i += 4)
                ASSERT_EQ(std::vector<uint8_t>(upload.bytes.begin() + i, upload.bytes.begin() + i + 4),
                          (std::vector<uint8_t>{255, 0, 255, 255}))
                    << format;
    }
}

TEST_F(TextureUpload, SupportedCompressedFormatsGoUpAsTheyAre)
{
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(8, 8, kTexFormatETC_RGB4)), 0x42);
    m_Device->UploadTexture2D(5, kTexDim2D, chain.data(), 8, 8, kTexFormatETC_RGB4, 4, false, 0);
    const std::vector<GLCall> uploads = m_GL.Find("CompressedTexImage2D");
    ASSERT_EQ(uploads.size(), 4u);
    // ETC1 stores a 4x4 block in 8 bytes. The 8x8 level has four blocks, so 32 bytes; the 4x4, 2x2
    // and 1x1 levels each still need one whole block.
    const int sizes[] = {32, 8, 8, 8};
    for (int level = 0; level < 4; ++level)
    {
        EXPECT_EQ(uploads[level].args[2], GL_ETC1_RGB8_OES);
        // In glCompressedTexImage2D argument 6 is the data size in bytes, where glTexImage2D has
        // the pixel format.
        EXPECT_EQ(uploads[level].args[6], sizes[level]);
    }
    EXPECT_EQ(m_GL.Count("TexImage2D"), 0);
}

TEST_F(TextureUpload, RefusedUploadsSendNothing)
{
    LogCapture log;
    // Just four bytes of source exist, so the larger requests below have to be refused before
    // their pixels are read.
    const uint8_t pixel[4] = {};
    m_Device->UploadTexture2D(5, kTexDim3D, pixel, 1, 1, kTexFormatRGBA32, 1, false, 0);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension! (dimension = 3)"));
    m_Device->UploadTexture3D(5, pixel, 1, 1, 1, kTexFormatRGBA32, 1);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
    m_Device->UploadTextureCube(5, pixel, 4, 1, kTexFormatRGBA32, 1);
    EXPECT_TRUE(log.Contains("Cube textures are not supported by OpenGLES!"));
    // Level 0 alone would need 12000 * 12000 * 16 = 2304000000 bytes, more than a signed 32-bit
    // int can hold.
    m_Device->UploadTexture2D(5, kTexDim2D, pixel, 12000, 12000, kTexFormatFloat128, 14, false, 0);
    EXPECT_TRUE(log.Contains("too large to upload"));
    // DXT1 is a format this device uploads compressed, yet a rectangle of it is still refused: the
    // sub-image path takes no compressed data here.
    m_Device->UploadTextureSubData2D(5, pixel, 0, 0, 0, 4, 4, kTexFormatDXT1);
    EXPECT_TRUE(log.Contains("Cannot upload a 4x4 rectangle of format 10"));
    EXPECT_EQ(m_GL.Count("TexImage2D") + m_GL.Count("TexSubImage2D"), 0);
}

TEST_F(TextureUpload, SubImagesAreConvertedLikeWholeLevels)
{
    // Two ARGB32 texels with alpha first, 4 and 8. They are written to level 1 at x 2, y 3 as a
    // rectangle 2 wide and 1 high.
    const uint8_t argb[8] = {4, 1, 2, 3, 8, 5, 6, 7};
    m_Device->UploadTextureSubData2D(5, argb, 1, 2, 3, 2, 1, kTexFormatARGB32);
    const std::vector<GLCall> uploads = m_GL.Find("TexSubImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    // The comparison stops before argument 8, the pixel pointer, since the converted texels need
    // not lie at the caller's address. The recorded bytes are checked instead.
    EXPECT_EQ(std::vector<double>(uploads[0].args.begin(), uploads[0].args.begin() + 8),
              (std::vector<double>{GL_TEXTURE_2D, 1, 2, 3, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(uploads[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Engine filter and wrap settings with the GL values they should turn into. The flag mipmaps
// affects the min filter alone, because GL has no mipmap variants for magnification.
struct SamplerCase
{
    int filter;
    int wrap;
    bool mipmaps;
    GLenum minFilter;
    GLenum magFilter;
    GLenum wrapGL;
};

TEST_F(TextureUpload, SamplerSettings)
{
    // Bilinear picks the nearest level and filters inside it, trilinear also blends between two
    // levels. Without mipmaps trilinear has to drop to GL_LINEAR: a mipmap min filter on a texture
    // that lacks its chain makes it incomplete in GL, and it would not sample properly.
    const SamplerCase cases[] = {
        {kTexFilterNearest, kTexWrapRepeat, true, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT},
        {kTexFilterBilinear, kTexWrapClamp, true, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE},
        {kTexFilterTrilinear, kTexWrapRepeat, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT},
        {kTexFilterTrilinear, kTexWrapRepeat, false, GL_LINEAR, GL_LINEAR, GL_REPEAT},
        {kTexFilterNearest, kTexWrapClamp, false, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
    };
    for (const SamplerCase& c : cases)
    {
        m_GL.Clear();
        m_Device->SetTextureParams(5, kTexDim2D, c.filter, c.wrap, 16, c.mipmaps);
        EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, double(c.minFilter)}))
            << c.filter << (c.mipmaps ? " with mipmaps" : "");
        EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, double(c.magFilter)}));
        EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, double(c.wrapGL)}));
        EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 2})) << "the GL's limit";
    }

    // The same request on a device without extensions. The anisotropy parameter must not be sent
    // with whatever value, because GL does not know that enum without the extension.
    CreateDevice("", 2);
    m_Device->SetTextureParams(5, kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 16, false);
    EXPECT_FALSE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT}));
}

TEST_F(TextureUpload, DeletingATextureForgetsItOnEveryUnit)
{
    // Binding makes the device remember texture 7 on unit 1. GL drops the binding when the texture
    // is deleted, so the device has to drop its own record as well; otherwise the later bind of
    // the same name would be taken for a repeat and skipped.
    m_Device->BindTexture(1, 7, kTexDim2D);
    EXPECT_TRUE(m_Device->IsTexture(7));
    m_Device->DeleteTexture(7);
    EXPECT_FALSE(m_Device->IsTexture(7));
    // Removes the first bind from the record, so that the final check can be met only by a new
    // one.
    m_GL.Clear();
    m_Device->BindTexture(1, 7, kTexDim2D);
    EXPECT_TRUE(m_GL.Has("BindTexture", {GL_TEXTURE_2D, 7})) << "the next bind reaches GL";
}

// ---- Render surfaces -----------------------------------------------------------------

class RenderSurfaces : public TextureUpload
{
protected:
    // The device is created in the base SetUp, so the binding has to be in the recorder before
    // that call. Frame buffer 3 then stands for the window's own, and the tests below expect it
    // whenever rendering leaves a texture.
    void SetUp() override
    {
        m_GL.integers[GL_FRAMEBUFFER_BINDING_OES] = 3;
        TextureUpload::SetUp();
    }
    // Surfaces are destroyed while the device still exists, hence before the base TearDown. The
    // loop takes references because DestroyRenderSurface sets the pointer it is given to null.
    void TearDown() override
    {
        for (RenderSurface*& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        TextureUpload::TearDown();
    }
    // Hands a surface to TearDown for destruction and returns the same pointer for use in the
    // test. A surface that the test destroys itself must not be passed here: the list holds its
    // own copy of the pointer, which would not be nulled and would be destroyed a second time.
    RenderSurface* Keep(RenderSurface* surface)
    {
        m_Surfaces.push_back(surface);
        return surface;
    }
    std::vector<RenderSurface*> m_Surfaces;
};

TEST_F(RenderSurfaces, ColourSurfacesNeedFramebuffersAndASupportedShape)
{
    int bytes = -1;
    EXPECT_EQ(m_Device->CreateRenderColorSurface(20, 64, 64, true, true, false, 0, bytes), nullptr) << "cube";
    // The caps are changed on a live device, so this relies on the creation call reading them each
    // time.
    g_GraphicsCaps.supportsRenderTextureFormat[6] = false;
    EXPECT_EQ(m_Device->CreateRenderColorSurface(20, 64, 64, true, false, false, 6, bytes), nullptr)
        << "unsupported format";

    RenderSurface* surface = Keep(m_Device->CreateRenderColorSurface(20, 64, 32, true, false, false, 0, bytes));
    ASSERT_NE(surface, nullptr);
    // Format 0 takes four bytes per pixel: 64 * 32 * 4 = 8192. The same amount is added to the
    // device's statistics.
    EXPECT_EQ(bytes, 64 * 32 * 4);
    EXPECT_EQ(m_Device->GetStats().renderTextureBytes, 64 * 32 * 4);
    // The recorder is not cleared in this test before here, so the single frame buffer also shows
    // that the two refused requests created none.
    EXPECT_EQ(m_GL.Count("GenFramebuffersOES"), 1);
    EXPECT_TRUE(m_GL.Has("TexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
    // GL's default min filter uses mipmaps. A render texture with level 0 alone would be
    // incomplete under it.
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}));

    g_GraphicsCaps.npotSupport = kNPOTNone;
    EXPECT_EQ(m_Device->CreateRenderColorSurface(21, 60, 60, false, false, false, 0, bytes), nullptr)
        << "not a power of two";
}

TEST_F(RenderSurfaces, DepthSurfacesPickTheirBuffer)
{
    // A depth request, whether 24-bit depth is available, and the storage and size that should
    // follow from them.
    struct Case
    {
        int format;
        bool depth24;
        GLenum storage; // 0: no buffer
        int bytesPerPixel;
    };
    // Format 2 asks for 24 bits and is counted as 4 bytes per pixel, 16 * 8 * 4 = 512. Without
    // 24-bit support the same request falls back to 16 bits and 256 bytes. Format 0 still returns
    // a surface, but with no render buffer and a size of 0.
    const Case cases[] = {{0, true, 0, 0},
                          {1, true, GL_DEPTH_COMPONENT16_OES, 2},
                          {2, true, GL_DEPTH_COMPONENT24_OES, 4},
                          {2, false, GL_DEPTH_COMPONENT16_OES, 2}};
    for (const Case& c : cases)
    {
        g_GraphicsCaps.hasDepth24 = c.depth24;
        m_GL.Clear();
        int bytes = -1;
        RenderSurface* surface = Keep(m_Device->CreateRenderDepthSurface(0, 16, 8, c.format, true, bytes));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(bytes, 16 * 8 * c.bytesPerPixel) << c.format;
        EXPECT_EQ(surface->renderBuffer != 0, c.storage != 0) << c.format;
        if (c.storage != 0)
        {
            EXPECT_TRUE(m_GL.Has("RenderbufferStorageOES", {GL_RENDERBUFFER_OES, double(c.storage), 16, 8}));
        }
    }
}

TEST_F(RenderSurfaces, RenderTargetsAttachSurfacesAndSwitchBack)
{
    int bytes = 0;
    RenderSurface* color = Keep(m_Device->CreateRenderColorSurface(20, 32, 32, true, false, false, 0, bytes));
    RenderSurface* depth = Keep(m_Device->CreateRenderDepthSurface(0, 32, 32, 2, true, bytes));
    // Read after the surfaces exist and before the switch, to know which frame buffer the textures
    // should be attached to.
    const int framebuffer = State().framebuffer;
    m_GL.Clear();

    EXPECT_TRUE(m_Device->SetRenderTargets(color, depth, 0));
    EXPECT_TRUE(m_GL.Has("BindFramebufferOES", {GL_FRAMEBUFFER_OES, double(framebuffer)}));
    EXPECT_TRUE(m_GL.Has("FramebufferTexture2DOES", {GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 20, 0}));
    EXPECT_TRUE(m_GL.Has("FramebufferRenderbufferOES", {GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES,
                                                         GL_RENDERBUFFER_OES, double(depth->renderBuffer)}));
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(), color);
    EXPECT_EQ(m_Device->GetActiveRenderTargetFormat(), 0);
    EXPECT_TRUE(m_Device->IsActiveRenderTargetColor());
    // Dropping the remembered blend state keeps the next one from being skipped as unchanged.
    EXPECT_EQ(State().currentBlendState, nullptr) << "the colour mask is re-applied for the target";

    m_GL.Clear();
    // Setting the same pair again returns false and sends no GL call at all, so callers can repeat
    // a target cheaply.
    EXPECT_FALSE(m_Device->SetRenderTargets(color, depth, 0));
    EXPECT_EQ(m_GL.Calls().size(), 0u);

    EXPECT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, -1));
    EXPECT_TRUE(m_GL.Has("BindFramebufferOES", {GL_FRAMEBUFFER_OES, 3})) << "the default frame buffer";
    // The switch to the texture and the switch back count; the repeated request in between does
    // not.
    EXPECT_EQ(m_Device->GetStats().changes.renderTargetChanges, 2);

    // With the window's frame buffer active there is no surface to ask, so the format follows from
    // what GL reports for the render buffer. RGB565 maps to format 4 if that is supported and
    // otherwise to 0.
    m_GL.renderbufferInternalFormat = GL_RGB565_OES;
    EXPECT_EQ(m_Device->GetActiveRenderTargetFormat(), g_GraphicsCaps.supportsRenderTextureFormat[4] ? 4 : 0);
}

TEST_F(RenderSurfaces, DestroyingTheActiveSurfaceWarnsAndSwitchesToTheMainFramebuffer)
{
    int bytes = 0;
    // Not passed to Keep, because the test destroys this surface itself.
    RenderSurface* color = m_Device->CreateRenderColorSurface(20, 32, 32, true, false, false, 0, bytes);
    RenderSurface* depth = Keep(m_Device->CreateRenderDepthSurface(0, 32, 32, 1, true, bytes));
    m_Device->SetRenderTargets(color, depth, 0);
    m_GL.Clear();
    LogCapture log;
    m_Device->DestroyRenderSurface(color);
    EXPECT_EQ(color, nullptr);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_TRUE(m_GL.Has("BindFramebufferOES", {GL_FRAMEBUFFER_OES, 3}));
    EXPECT_TRUE(m_GL.Has("DeleteTextures", {1}));
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(), nullptr);
    // The colour surface's 4096 bytes are gone from the total. What remains is the 16-bit depth
    // surface, 32 * 32 * 2 = 2048.
    EXPECT_EQ(m_Device->GetStats().renderTextureBytes, 32 * 32 * 2);
}

// Filled by the present hook with the frame buffer last bound at that moment, or -1 if none was
// bound since the recorder was cleared. It is global because the hook is a plain function without
// a context argument, and so has to be emptied before use.
std::vector<double> s_BoundAtPresent;
void RecordBindingAtPresent()
{
    const std::vector<GLCall> binds = GLRecorder::Active()->Find("BindFramebufferOES");
    s_BoundAtPresent.push_back(binds.empty() ? -1 : binds.back().args[1]);
}

// The shell presents (and discards the depth of) the window's frame buffer
// even when a render texture is still the target, which stays bound after.
TEST_F(RenderSurfaces, TheWindowsFrameBufferIsPresentedWhileATextureIsTheTarget)
{
    int bytes = 0;
    RenderSurface* color = Keep(m_Device->CreateRenderColorSurface(20, 32, 32, true, false, false, 0, bytes));
    RenderSurface* depth = Keep(m_Device->CreateRenderDepthSurface(0, 32, 32, 1, true, bytes));
    GfxDeviceShellServices services;
    services.presentFrameWithStats = &RecordBindingAtPresent;
    SetGfxDeviceShellServices(services);
    s_BoundAtPresent.clear();
    m_Device->SetRenderTargets(color, depth, 0);
    // The last bind after the switch is the texture's frame buffer, which must be bound again once
    // presenting is over.
    const double textureFrameBuffer = m_GL.Find("BindFramebufferOES").back().args[1];
    m_GL.Clear();
    m_Device->PresentFrame();
    EXPECT_EQ(m_GL.Find("BindFramebufferOES").back().args[1], textureFrameBuffer);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(), color);

    m_Device->SetRenderTargets(nullptr, nullptr, -1);
    m_GL.Clear();
    m_Device->PresentFrame();
    EXPECT_EQ(m_GL.Count("BindFramebufferOES"), 0) << "the window's is bound already";
    // In the first present the hook saw frame buffer 3, bound just for presenting. In the second
    // the window's was already current, so no bind was recorded and the hook noted -1.
    EXPECT_EQ(s_BoundAtPresent, (std::vector<double>{3, -1}));
    SetGfxDeviceShellServices(GfxDeviceShellServices());
}

// The answer ShellCopy gives to the device: true means the shell has done the copy, false leaves
// it to GL.
bool s_ShellCopies = false;
bool ShellCopy(int, int, int, int, int)
{
    return s_ShellCopies;
}

TEST_F(RenderSurfaces, CopiesGoThroughTheShellFirst)
{
    int bytes = 0;
    RenderSurface* color = Keep(m_Device->CreateRenderColorSurface(20, 32, 32, true, false, false, 0, bytes));
    m_GL.Clear();
    // The source offset 1, 2 ends up in the x and y arguments of glCopyTexSubImage2D, while the
    // destination offset stays 0, 0.
    m_Device->CopyRenderSurfaceToTexture(color, nullptr, 1, 2, 16, 8);
    EXPECT_TRUE(m_GL.Has("CopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 1, 2, 16, 8})) << "no shell hook";

    GfxDeviceShellServices services;
    services.copyMultisampledSurface = &ShellCopy;
    SetGfxDeviceShellServices(services);
    // With a hook that declines, the device makes the GL copy itself; with one that accepts, a GL
    // copy would do the work twice.
    for (bool shellCopies : {false, true})
    {
        s_ShellCopies = shellCopies;
        m_GL.Clear();
        m_Device->CopyRenderSurfaceToTexture(color, nullptr, 0, 0, 16, 8);
        EXPECT_EQ(m_GL.Count("CopyTexSubImage2D"), shellCopies ? 0 : 1);
    }
    // The services are global, so the hook is removed before another test runs.
    SetGfxDeviceShellServices(GfxDeviceShellServices());
}
} // namespace
