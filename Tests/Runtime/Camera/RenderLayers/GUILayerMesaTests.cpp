// The GUI layer drawing on Mesa (EGL pbuffer, 480 x 320), pixels read back:
// a GUITexture's inset rectangle, a nine-slice grid whose borders keep
// their texels, and a pixel-correct text's glyph coverage against the
// built-in font's atlas.

#include <cmath>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"

namespace
{

// Must agree with the window rectangle that GUILayerFixture::SetUp gives the render manager,
// because the tests turn normalized positions into pixels with this size.
const int kWidth = 480;
const int kHeight = 320;

// One context and device for the process: the built-in shaders are parsed
// once, against this device.
MesaDevice* GetMesa()
{
    return ProcessMesaDevice(kWidth, kHeight);
}

class GUILayerMesaTest : public GUILayerFixture
{
protected:
    void SetUp() override
    {
        // Comes before the base SetUp, which opens the built-in resources and so needs the device
        // to be there.
        ASSERT_NE(nullptr, GetMesa());
        GUILayerFixture::SetUp();
        GfxDevice& device = GetMesa()->Device();
        device.SetViewport(0, 0, kWidth, kHeight);
        // The frame is shared by the tests of the process. Clearing it to zero removes what an
        // earlier test drew, so a non-zero red value comes from this test's layer.
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    }

    // Draws the camera's layer and reads the frame back (rows bottom first).
    void DrawAndRead(Camera& camera)
    {
        GUILayer::RenderForCamera(camera);
        m_Pixels.assign(size_t(kWidth) * kHeight * 4, 0);
        ASSERT_TRUE(GetMesa()->Device().ReadPixels(0, 0, kWidth, kHeight, m_Pixels.data()));
    }
    // Four bytes per pixel, rows from the bottom: pixel (100, 150) starts at (150 * 480 + 100) * 4
    // = 288400. DrawAndRead must have run first, since the buffer is empty until then, and
    // coordinates are not range checked.
    int Channel(int x, int y, int channel) const { return m_Pixels[(size_t(y) * kWidth + x) * 4 + channel]; }
    int Red(int x, int y) const { return Channel(x, y, 0); }

    // A clamped, point-sampled or bilinear RGBA32 texture whose texel (x, y)
    // holds red 8x, green 8y, blue 255, alpha 255, uploaded.
    Texture2D& MakeGradientTexture(int size, int filter)
    {
        // Sizes up to 32 keep the gradient unambiguous: texel 31 holds 248, and a texel 32 would
        // wrap round to 0.
        Texture2D& texture = MakeTexture(size, size);
        UInt8* texels = texture.GetRawImageData();
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                UInt8* texel = texels + (size_t(y) * size + x) * 4;
                texel[0] = UInt8(x * 8);
                texel[1] = UInt8(y * 8);
                texel[2] = 255;
                texel[3] = 255;
            }
        }
        // Filter and wrap mode are set before the upload call, so the texture is uploaded with
        // them in place.
        texture.GetSettings().m_FilterMode = filter;
        texture.GetSettings().m_WrapMode = kTexWrapClamp;
        texture.UpdateImageData();
        return texture;
    }

    std::vector<UInt8> m_Pixels;
};

} // namespace

TEST_F(GUILayerMesaTest, AnInsetTextureCoversExactlyItsPixels)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& white = MakeTexture(4, 4);
    // 64 bytes are 4 x 4 texels of four bytes each.
    std::fill(white.GetRawImageData(), white.GetRawImageData() + 64, UInt8(255));
    white.UpdateImageData();
    // The position is a fraction of the screen: (0.5, 0.5) is pixel (240, 160). The inset from -32
    // with a size of 64 then covers x from 208 up to 272 and y from 128 up to 192, upper ends
    // excluded.
    GUITexture& element = MakeGUITexture(&white, Vector3f(0.5f, 0.5f, 0.0f));
    element.SetPixelInset(Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    element.SetColor(ColorRGBAf(1, 1, 1, 1));
    DrawAndRead(camera);
    // Scans the rectangle with a margin of 8 pixels on each side, so an edge that is off by one
    // pixel fails in either direction.
    for (int y = 120; y < 200; ++y)
    {
        for (int x = 200; x < 280; ++x)
        {
            const bool inside = x >= 208 && x < 272 && y >= 128 && y < 192;
            ASSERT_EQ(inside ? 255 : 0, Red(x, y)) << x << ", " << y;
        }
    }
}

TEST_F(GUILayerMesaTest, SliceBordersKeepTheirTexelsWhileTheMiddleStretches)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeGradientTexture(32, kTexFilterBilinear);
    // 100 x 100 pixels from (100, 100).
    GUITexture& element = MakeGUITexture(&texture, Vector3f(0.0f, 0.0f, 0.0f));
    element.SetPixelInset(Rectf(100.0f, 100.0f, 100.0f, 100.0f));
    element.SetColor(ColorRGBAf(1, 1, 1, 1));
    element.SetBorders(8, 8, 8, 8);
    DrawAndRead(camera);
    // Halfway up the element, well away from the bottom and top borders, so red changes with x
    // alone.
    const int row = 150;
    for (int i = 0; i < 8; ++i)
    {
        // Each border pixel sits on one texel's centre.
        EXPECT_NEAR(i * 8, Red(100 + i, row), 2) << "left " << i;
        // The right border starts at pixel 200 - 8 = 192 and texel 32 - 8 = 24. For i = 3, pixel
        // 195 shows texel 27, which is red 216.
        EXPECT_NEAR((24 + i) * 8, Red(192 + i, row), 2) << "right " << i;
        EXPECT_NEAR(i * 8, Channel(150, 100 + i, 1), 2) << "bottom " << i;
    }
    // The middle is 100 - 8 - 8 = 84 pixels wide; every seventh one is sampled.
    for (int j = 0; j < 84; j += 7)
    {
        // Texels 8..24 over 84 pixels, interpolated between texel centres.
        const float texel = 8.0f + (float(j) + 0.5f) * 16.0f / 84.0f;
        // Texel x has its exact value 8x at its centre, x + 0.5, hence the half subtracted here.
        // For j = 0 the texel position is about 8.10 and the expected red about 60.8.
        EXPECT_NEAR((texel - 0.5f) * 8.0f, Red(108 + j, row), 3) << "middle " << j;
    }
    // The pixels directly left and right of the element must stay clear.
    EXPECT_EQ(0, Red(99, row));
    EXPECT_EQ(0, Red(200, row));
}

// Lays out the same word a second time with TextLayout and uses its vertices to find which atlas
// texel belongs on which screen pixel.
TEST_F(GUILayerMesaTest, APixelCorrectTextShowsItsAtlasTexelOnEachPixel)
{
    Camera& camera = MakeCamera("camera");
    MakeGUIText("Hello", Vector3f(0.25f, 0.5f, 0.0f));
    DrawAndRead(camera);

    Font* font = GetBuiltinFont();
    ASSERT_NE(nullptr, font);
    Texture2D* atlas = dynamic_cast<Texture2D*>(font->GetTexture());
    ASSERT_NE(nullptr, atlas);
    const UInt8* texels = atlas->GetRawImageData();
    ASSERT_NE(nullptr, texels);
    TextLayout layout;
    layout.SetFont(font);
    layout.SetText("Hello");
    // Spacing and pixel correction have to match those the text is drawn with, otherwise the quads
    // would not line up with the frame.
    layout.lineSpacing = 1.0f;
    layout.pixelCorrect = true;
    // Generate writes into the caller's arrays, so they are sized beforehand: 5 glyphs with 4
    // vertices and 6 indices each.
    std::vector<TextVertex> vertices(20);
    std::vector<UInt16> indices(30);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    ASSERT_EQ(20, vertexCount);

    // The text's position (0.25, 0.5) on a 480 x 320 screen.
    const int originX = 120, originY = 160;
    const int atlasWidth = atlas->GetDataWidth(), atlasHeight = atlas->GetDataHeight();
    int samples = 0, inked = 0;
    for (int glyph = 0; glyph < 5; ++glyph)
    {
        const TextVertex* quad = &vertices[glyph * 4];
        // Corner 0 is the top left, corner 1 gives the right edge and corner 2 the bottom edge. Y
        // grows upwards, so the height is top minus bottom.
        const int left = int(quad[0].position.x), top = int(quad[0].position.y);
        const int width = int(quad[1].position.x) - left, height = top - int(quad[2].position.y);
        const int texelLeft = int(std::lround(quad[0].uv.x * atlasWidth));
        // The texture coordinate marks the upper edge of the glyph, and the row of texels that
        // starts below it has an index one lower.
        const int texelTop = int(std::lround(quad[0].uv.y * atlasHeight)) - 1;
        for (int r = 0; r < height; r += 2)
        {
            for (int c = 0; c < width; c += 2)
            {
                // The atlas holds one byte per texel, so there is no factor of four. Increasing r
                // moves down in the atlas and on the screen alike.
                const int expected = texels[size_t(texelTop - r) * atlasWidth + texelLeft + c];
                EXPECT_NEAR(expected, Red(originX + left + c, originY + top - r - 1), 12)
                    << "glyph " << glyph << " at " << c << ", " << r;
                ++samples;
                inked += expected > 128;
            }
        }
    }
    // Both counts keep the test from passing on nothing: one shows that quads with an area were
    // sampled, the other that some of those samples were well-covered texels and not just blank
    // ones.
    EXPECT_GT(samples, 50);
    EXPECT_GT(inked, 10);
    EXPECT_EQ(0, Red(originX - 2, originY + 2));
}
