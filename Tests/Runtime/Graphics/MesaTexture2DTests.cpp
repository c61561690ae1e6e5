// Texture2D objects drawn on Mesa: a texture whose sides are not powers of
// two, a PVRTC texture decoded for the device and a loaded PNG, each on a
// quad over the view, read back pixel by pixel.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/GfxDevice/MesaTextureFixture.h"
#include "Tests/Runtime/Graphics/Texture2DTestSupport.h"

#include <random>

namespace
{
// Runs each test on the base fixture's device. Textures come from MakeTexture, which leaves them
// in m_Made, so a test never destroys them itself.
class MesaTexture2D : public MesaTextureTest
{
protected:
    void SetUp() override
    {
        RegisterTextureClassesOnce();
        MesaTextureTest::SetUp();
    }
    void TearDown() override
    {
        // The textures go first, before the base class takes down what its SetUp made.
        m_Made.DestroySurvivors();
        MesaTextureTest::TearDown();
    }
    // Uploaded and sampled nearest, clamped, without mip levels.
    Texture2D* MakeTexture(int width, int height, int format)
    {
        Texture2D* texture = m_Made.Produce<Texture2D>();
        // Nearest filtering and clamping make every pixel read back equal to a single texel, so
        // the tests can compare exactly.
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the texture.
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0, 1));
        return texture;
    }

    // Keeps track of the objects a test makes until TearDown destroys them.
    MadeObjects m_Made;
};
} // namespace

TEST_F(MesaTexture2D, NonPowerOfTwoTexturesDrawScaledAndPadded)
{
    // 3x2 RGBA32, each texel its own colour; the device holds 4x2.
    const uint8_t texels[2][3][4] = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                                     {{255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}}};
    Texture2D* texture = MakeTexture(3, 2, kTexFormatRGBA32);
    std::memcpy(texture->GetRawImageData(), texels, sizeof(texels));
    texture->UploadTexture(false);

    DrawTexture(texture->GetUnscaledTextureID());
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // The fourth column of the padded texture repeats the third, so x = 3 is compared with
            // texel 2.
            const uint8_t* t = texels[y][std::min(x, 2)];
            EXPECT_EQ(Texel(x, y, 4, 2), (Pixel{t[0], t[1], t[2], t[3]})) << "padded " << x << ", " << y;
        }
    }
    // Stretching three columns to four may blend the inner ones, so only two opposite corners are
    // checked.
    DrawTexture(texture->GetTextureID());
    EXPECT_EQ(Texel(0, 0, 4, 2), (Pixel{255, 0, 0, 255})) << "the scaled copy keeps its corners";
    EXPECT_EQ(Texel(3, 1, 4, 2), (Pixel{255, 0, 255, 255}));
}

TEST_F(MesaTexture2D, PVRTCTexturesDrawTheirDecodedPixels)
{
    std::mt19937 random(9);
    Texture2D* texture = MakeTexture(8, 8, kTexFormatPVRTC_RGB4);
    // Random blocks from a fixed seed; at four bits per pixel the 8x8 level is 32 bytes.
    for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
        texture->GetRawImageData()[i] = uint8_t(random());
    std::vector<uint8_t> expected(8 * 8 * 4);
    // The decoder's own output is the reference: the test shows that the drawn texture agrees with
    // it, not that the decoding itself is right.
    ASSERT_TRUE(texture->GetPixels32Decompressed(0, expected.data()));
    SetConsoleMuted(true);
    texture->UploadTexture(false);
    SetConsoleMuted(false);
    DrawTexture(texture->GetTextureID());
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = &expected[(y * 8 + x) * 4];
            EXPECT_EQ(Texel(x, y, 8, 8), (Pixel{p[0], p[1], p[2], p[3]})) << x << ", " << y;
        }
    }
}

TEST_F(MesaTexture2D, LoadedPNGDrawsTopRowAtTheTop)
{
    // 2x2 RGBA32, rows bottom to top: bottom red, green; top blue, white.
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::vector<uint8_t> png;
    // Row 0 of the reference is the bottom row, while a PNG stores the top row first, so saving
    // and loading both have to turn the rows over.
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageReference(2, 2, 8, kTexFormatRGBA32, const_cast<uint8_t*>(pixels)), png));
    Texture2D* texture = MakeTexture(2, 2, kTexFormatARGB32);
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false));
    // Loading uploads the texture by itself, so there is no UploadTexture call here.
    ASSERT_TRUE(texture->IsUploaded());
    DrawTexture(texture->GetTextureID());
    // Texel counts y from the bottom: red and green at 0, blue and white at 1. A single missed
    // flip would swap the two pairs.
    EXPECT_EQ(Texel(0, 0, 2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(Texel(1, 0, 2, 2), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(Texel(0, 1, 2, 2), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(Texel(1, 1, 2, 2), (Pixel{255, 255, 255, 255}));
}
