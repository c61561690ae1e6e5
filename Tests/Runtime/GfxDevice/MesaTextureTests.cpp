// Textures and render surfaces on Mesa: what the uploads put on screen,
// read back pixel by pixel.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PixelConverter.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/MesaTextureFixture.h"

#include <random>
#include <vector>

namespace
{
// Alpha is zero as well, so a screen cleared with it reads back as four zero channels wherever the
// following draw leaves it uncovered.
const ColorRGBAf kBlack(0.0f, 0.0f, 0.0f, 0.0f);

class MesaTextures : public MesaTextureTest
{
};

// One texture format with the raw bytes of its image in memory order. The byte count depends on
// the format: four texels take 4 bytes as Alpha8, 8 in the 16-bit formats, 12 as RGB24 and 16 in
// the 32-bit ones.
struct FormatTexels
{
    int format;
    std::vector<uint8_t> texels; // 2x2
};

TEST_F(MesaTextures, UncompressedFormatsDrawTheirExactTexels)
{
    // Values every 8-bit expansion agrees on: whole bytes, and 4-, 5- and
    // 6-bit values whose widened form rounds the same either way.
    const FormatTexels cases[] = {
        {kTexFormatAlpha8, {0, 64, 200, 255}},
        {kTexFormatARGB4444, {0x4C, 0xF8, 0x00, 0xF0, 0xFF, 0x0F, 0x21, 0x43}},
        {kTexFormatRGB24, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 128, 250}},
        {kTexFormatRGBA32, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 10, 1, 2, 3, 4}},
        {kTexFormatARGB32, {255, 255, 0, 0, 128, 0, 255, 0, 10, 0, 0, 255, 4, 1, 2, 3}},
        {kTexFormatRGB565, {0x1F, 0xF8, 0xE0, 0x07, 0x10, 0x84, 0x00, 0x00}},
    };
    for (const FormatTexels& c : cases)
    {
        const int texture = Upload(c.texels.data(), 2, 2, c.format);
        DrawTexture(texture);
        std::vector<uint8_t> expected(16);
        // The expected colours come from the software unpacker, so this checks that it and GL read
        // the same bytes alike. In the 5-6-5 row, 0x1F 0xF8 is the little-endian word 0xF81F: red
        // 31, green 0, blue 31, which widens to 255, 0, 255.
        UnpackPixelsToRGBA32(c.texels.data(), c.format, 4, expected.data());
        // Texels are numbered row by row, so index 3 is x 1, y 1 and its colour starts at
        // expected[12].
        for (int i = 0; i < 4; ++i)
        {
            Pixel wanted = {expected[i * 4], expected[i * 4 + 1], expected[i * 4 + 2], expected[i * 4 + 3]};
            if (c.format == kTexFormatAlpha8)
                wanted = {0, 0, 0, wanted[3]}; // an alpha texture has no colour of its own in GL
            EXPECT_EQ(Texel(i % 2, i / 2, 2, 2), wanted) << "format " << c.format << " texel " << i;
        }
        m_Device->DeleteTexture(texture);
    }
    // One check after the loop covers all the formats, because GL keeps an error flagged until
    // glGetError reads it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Random valid ETC1 blocks: differential bases chosen so every delta stays
// inside 5 bits.
std::vector<uint8_t> RandomETC1(int blocks, uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, so each run tests the same blocks
    // and a failing texel can be reproduced.
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size_t(blocks) * 8);
    for (int block = 0; block < blocks; ++block)
    {
        // The low byte holds the two table indices, the differential bit (value 2) and the flip
        // bit. It is drawn first because the differential bit decides how the other 24 bits may be
        // filled.
        uint32_t word0 = random() & 0xFF;
        if (word0 & 2)
        {
            // Each channel gets a 5-bit base of 4 to 27 and a 3-bit signed delta of -4 to 3. Their
            // sum therefore stays within 0 and 30, and the second base colour cannot leave the
            // 5-bit range. Red's base sits at bit 27 and its delta at bit 24; green and blue
            // follow 8 bits lower each.
            for (int c = 0; c < 3; ++c)
                word0 |= (uint32_t(4 + random() % 24) << (27 - 8 * c)) | (uint32_t(random() & 7) << (24 - 8 * c));
        }
        else
        {
            // Without the differential bit the colours are pairs of independent 4-bit values, so
            // all bit patterns are valid.
            word0 |= random() & 0xFFFFFF00u;
        }
        const uint32_t word1 = random();
        for (int i = 0; i < 4; ++i)
        {
            // ETC1 stores its words with the high byte first, whatever the machine's byte order:
            // byte 3 of a block is the flag byte drawn above, and word1 fills bytes 4 to 7.
            data[block * 8 + i] = uint8_t(word0 >> (24 - 8 * i));
            data[block * 8 + 4 + i] = uint8_t(word1 >> (24 - 8 * i));
        }
    }
    return data;
}

TEST_F(MesaTextures, ETC1DecodedInSoftwareMatchesTheGLDecoding)
{
    if (!g_GraphicsCaps.supportsTextureFormat[kTexFormatETC_RGB4])
        GTEST_SKIP() << "this GL has no ETC1";
    // An 8x8 image is 2x2 blocks of 4x4 texels, hence four blocks or 32 bytes.
    const std::vector<uint8_t> data = RandomETC1(4, 99);
    const int compressed = Upload(data.data(), 8, 8, kTexFormatETC_RGB4);
    DrawTexture(compressed);
    // GL's pixels are saved now because the second draw goes to the same screen area.
    std::vector<Pixel> fromGL;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            fromGL.push_back(Texel(x, y, 8, 8));

    // With the capability switched off, the same bytes take the software decoding path at the next
    // upload. The GL upload and its readback must already be done by this point.
    g_GraphicsCaps.supportsTextureFormat[kTexFormatETC_RGB4] = false;
    SetConsoleMuted(true);
    const int decoded = Upload(data.data(), 8, 8, kTexFormatETC_RGB4);
    SetConsoleMuted(false);
    // Wiping the first picture keeps its pixels from passing for the second one if the second draw
    // puts nothing on screen.
    m_Device->Clear(kGfxClearColor, kBlack, 1.0f, 0);
    DrawTexture(decoded);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Texel(x, y, 8, 8), fromGL[y * 8 + x]) << x << ", " << y;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MesaTextures, DecodedPVRTCShowsTheDecodersOutput)
{
    // If GL took PVRTC itself, the screen would show GL's decoding and the comparison below would
    // say nothing about the software decoder.
    ASSERT_FALSE(g_GraphicsCaps.supportsTextureFormat[kTexFormatPVRTC_RGBA4]) << "Mesa has no PVRTC";
    std::mt19937 random(5);
    std::vector<uint8_t> data(size_t(CalculateImageSize(16, 16, kTexFormatPVRTC_RGBA4)));
    // Every bit pattern is a valid PVRTC block, so plain random bytes will do here, unlike in
    // RandomETC1.
    for (uint8_t& byte : data)
        byte = uint8_t(random());
    std::vector<uint8_t> expected(16 * 16 * 4);
    // The decoder is called directly for the reference picture. A failure has to stop the test, or
    // the upload would be compared with the zeros the vector starts with.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 16, 16, data.data(), 16, 16, expected.data()));

    SetConsoleMuted(true);
    DrawTexture(Upload(data.data(), 16, 16, kTexFormatPVRTC_RGBA4));
    SetConsoleMuted(false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t* p = &expected[(y * 16 + x) * 4];
            EXPECT_EQ(Texel(x, y, 16, 16), (Pixel{p[0], p[1], p[2], p[3]})) << x << ", " << y;
        }
}

TEST_F(MesaTextures, A565SurfaceWithDepthClearsReadsBackAndCopiesToATexture)
{
    // The index tested is the same format number, 4, that is passed when the colour surface is
    // created below.
    if (!g_GraphicsCaps.supportsRenderTextureFormat[4])
        GTEST_SKIP() << "this GL renders into no 5-6-5 surface";
    int bytes = 0;
    RenderSurface* color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, true, false,
                                                              false, 4, bytes);
    // Depth has the same 16x16 size as colour, since the OES framebuffer extension calls a
    // framebuffer with attachments of different sizes incomplete.
    RenderSurface* depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 2, true, bytes);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    ASSERT_TRUE(m_Device->SetRenderTargets(color, depth, 0));
    EXPECT_EQ(g_GL->CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    m_Device->SetViewport(0, 0, 16, 16);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    const Pixel cleared = ReadPixel(8, 8);
    // Six bits cannot hold a green of 0.5 exactly: step 32 of 63 widens to 130, hence a tolerance
    // instead of an exact match. The format stores no alpha, so it reads back as 255.
    EXPECT_TRUE(PixelNear(cleared, {255, 130, 0, 255}, 4));

    // The surface's pixels copied into a plain texture, then drawn on screen.
    RenderSurface* copy = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, true, false, false,
                                                             0, bytes);
    ASSERT_NE(copy, nullptr);
    // The call names just the destination, so the 5-6-5 surface must still be the active target
    // here. Switching to the main framebuffer first would copy the wrong pixels.
    m_Device->CopyRenderSurfaceToTexture(copy, nullptr, 0, 0, 16, 16);
    m_Device->SetRenderTargets(nullptr, nullptr, -1);
    // The viewport was shrunk to 16x16 for the surface, so the view is set up again before drawing
    // on screen.
    SetUpFlatView();
    m_Device->SetTextureParams(copy->textureID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    DrawTexture(copy->textureID);
    // The reference is the pixel read from the surface, not the clear colour, so the rounding to
    // 5-6-5 is not counted against the copy.
    EXPECT_EQ(ReadPixel(32, 32), cleared);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // None of the surfaces is the active target any more, which avoids the warning that destroying
    // an active one logs.
    m_Device->DestroyRenderSurface(copy);
    m_Device->DestroyRenderSurface(depth);
    m_Device->DestroyRenderSurface(color);
}

TEST_F(MesaTextures, DestroyingTheActiveSurfaceWarnsAndLeavesTheMainFramebufferBound)
{
    int bytes = 0;
    RenderSurface* color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, true, false,
                                                              false, 0, bytes);
    RenderSurface* depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, true, bytes);
    ASSERT_NE(color, nullptr);
    GLint mainFramebuffer = -1;
    // The binding is queried before the switch instead of being taken as 0, because a platform or
    // test may use a named framebuffer as its main one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &mainFramebuffer);
    ASSERT_TRUE(m_Device->SetRenderTargets(color, depth, 0));

    LogCapture log;
    // The surface is destroyed while still bound, with no SetRenderTargets(nullptr, ...)
    // beforehand; the device has to switch back by itself.
    m_Device->DestroyRenderSurface(color);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(bound, mainFramebuffer);
    m_Device->DestroyRenderSurface(depth);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace
