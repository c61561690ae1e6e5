// The GUI text generator drawing on Mesa (EGL pbuffer): "Hello" in the
// built-in font through TextMeshGenerator2::Render with the font shader, its
// coverage read back where each atlas texel lands; and a solid glyph that
// fills its cell.

#include "Tests/Runtime/GUI/GUITestSupport.h"

#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"

namespace
{

const int kWidth = 96;
const int kHeight = 32;

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

std::string ReadFontShader()
{
    std::ifstream in(KESTROM_FONT_SHADER_FILE);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture that draws text through a real device and keeps the result in m_Red. SetUp makes the
// device, the shader and the material in that order; Draw then needs all three, and a test reads
// the frame through RedAt and the mesh through m_Entry.
class GUIMesaTest : public FontFixtureTest
{
protected:
    void SetUp() override
    {
        FontFixtureTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kWidth, kHeight, error)) << error;
        m_Device = &m_Mesa.Device();
        m_Device->SetViewport(0, 0, kWidth, kHeight);
        // GUI space: pixels, origin at the top left, y down.
        Matrix4x4f projection;
        // Maps x 0..96 to -1..1 and y 0..32 to 1..-1, so one unit is one pixel. The negative scale
        // in element 5 turns y downwards; elements 12 and 13 move the origin to the top left
        // corner.
        projection.SetIdentity();
        projection[0] = 2.0f / kWidth;
        projection[5] = -2.0f / kHeight;
        projection[10] = -1.0f;
        projection[12] = -1.0f;
        projection[13] = 1.0f;
        m_Device->SetProjectionMatrix(projection);
        m_Device->SetViewMatrix(Matrix4x4f::identity);
        m_Device->SetWorldMatrix(Matrix4x4f::identity);
        // Cleared to zero so that a pixel no glyph covers reads back as red 0, which both tests
        // compare against.
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

        m_Shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
        m_Shader->SetScriptText(ReadFontShader());
        m_Material = static_cast<Material*>(Object::Produce(ClassID(Material), 0, nullptr, CreateNormal));
        m_Material->SetShader(m_Shader);
        // With white as the colour, the red read back is expected to be the atlas coverage itself,
        // without a tint to undo.
        m_Material->SetColor(PropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    }
    void TearDown() override
    {
        // Cached text entries go first, then the material before the shader it was given, and the
        // device last, after the objects that were used with it.
        TextMeshGenerator2::Flush();
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        Shader::StaticCleanup();
        m_Mesa.Destroy();
        FontFixtureTest::TearDown();
    }

    // Draws the text at the top left and reads the frame back (rows top first).
    void Draw(const char* text, Font& font, Texture2D& atlas)
    {
        atlas.UpdateImageData();
        m_Material->SetTexture(PropertyName("_MainTex"), &atlas);
        // Widens each char to one code unit without decoding, so the text has to be plain ASCII.
        std::vector<UInt16> units(text, text + std::strlen(text));
        TextMeshGenerator2* entry =
            TextMeshGenerator2::Get(UTF16String(units.data(), int(units.size())), &font, 0, 0, 16, 0, 0);
        ASSERT_NE(entry, nullptr);
        m_Entry = entry;
        // The texture has to be set before this call, and the channels it returns are what Render
        // needs to feed the mesh to the pass.
        const ChannelAssigns* channels = m_Material->SetPass(0);
        ASSERT_NE(channels, nullptr);
        entry->Render(*channels);
        std::vector<UInt8> bottomUp(size_t(kWidth) * kHeight * 4);
        ASSERT_TRUE(m_Device->ReadPixels(0, 0, kWidth, kHeight, bottomUp.data()));
        // ReadPixels gives the bottom row first with four bytes a pixel. Row y from the top is
        // therefore row 31 - y of the buffer, so y 0 comes from row 31, and the first of the four
        // bytes is kept.
        m_Red.assign(size_t(kWidth) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                m_Red[size_t(y) * kWidth + x] = bottomUp[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
    }
    // There is no bounds check: x must be in 0..95 and y in 0..31, counted from the top left.
    int RedAt(int x, int y) const { return m_Red[size_t(y) * kWidth + x]; }

    MesaDevice m_Mesa;
    GfxDevice* m_Device = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    TextMeshGenerator2* m_Entry = nullptr;
    std::vector<int> m_Red;
};

} // namespace

// Compares the frame with the atlas texel by texel: the mesh tells where a glyph was drawn,
// LookupGlyph tells where its texels are, and both are walked together from the glyph's top left
// corner.
TEST_F(GUIMesaTest, HelloCoversWhatTheAtlasHolds)
{
    ASSERT_TRUE(Build({{"builtin.json", kBuiltinFontSource}})) << (m_Errors.empty() ? "" : m_Errors[0]);
    Font* font = LoadAs<Font>("builtin.assets", 10102);
    ASSERT_NE(font, nullptr);
    Texture2D* atlas = dynamic_cast<Texture2D*>(font->GetTexture());
    ASSERT_NE(atlas, nullptr);
    Draw("Hello", *font, *atlas);
    const int atlasWidth = atlas->GetDataWidth();
    const int atlasHeight = atlas->GetDataHeight();
    const UInt8* texels = atlas->GetRawImageData();
    ASSERT_NE(texels, nullptr);

    // Each character has four vertices, the first at its top left, so glyph i starts at vertex i *
    // 4.
    const Vector3f* vertices = &m_Entry->GetMesh()->GetVertices()[0];
    int samples = 0, inked = 0;
    for (int i = 0; i < 5; ++i)
    {
        Rectf vert, uv;
        bool flipped;
        font->LookupGlyph(UInt16("Hello"[i]), 0, 0, vert, uv, flipped);
        const int left = int(vertices[i * 4].x);
        const int top = int(vertices[i * 4].y);
        const int texelLeft = int(std::lround(uv.x * atlasWidth));
        // Texture rows run upwards, so the glyph's top row lies just under the upper uv edge. With
        // uv.y 0.5, height 0.25 and an atlas 64 high, the edge is 48 and the top row 47; rows
        // further down the glyph subtract from that. Rounding keeps 47.9999 from being cut to 47
        // before the 1 is taken off.
        const int texelTop = int(std::lround((uv.y + uv.height) * atlasHeight)) - 1;
        // vert.height is negative because the rectangle runs down from its top, so the sign is
        // turned to get a row count. Steps of 2 both ways check about a quarter of the texels.
        for (int row = 0; row < int(-vert.height); row += 2)
        {
            for (int column = 0; column < int(vert.width); column += 2)
            {
                const int x = left + column, y = top + row;
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                    continue;
                // One byte per texel; the row is subtracted because the screen goes down while the
                // atlas rows go up.
                const int expected = texels[size_t(texelTop - row) * atlasWidth + texelLeft + column];
                EXPECT_NEAR(RedAt(x, y), expected, 12) << "glyph " << i << " at " << column << ", " << row;
                ++samples;
                inked += expected > 128;
            }
        }
    }
    // Without these two checks the test would pass if the samples all fell outside the frame or
    // the atlas were blank.
    EXPECT_GT(samples, 50);
    EXPECT_GT(inked, 10);
    EXPECT_EQ(RedAt(kWidth - 1, kHeight - 1), 0);
}

// The glyph's uv covers the whole atlas and the atlas is solid, so no edge is blended and the
// pixels can be compared exactly.
TEST_F(GUIMesaTest, ASolidGlyphFillsItsCell)
{
    Font* font = BuildFont("\"m_GridFont\": false, \"m_LineSpacing\": 10, \"m_CharacterRects\": [{\"index\": 65, "
                           "\"uv\": {\"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1}, "
                           "\"vert\": {\"x\": 2, \"y\": -1, \"width\": 8, \"height\": -8}, \"width\": 10}]");
    ASSERT_NE(font, nullptr);
    Texture2D* atlas = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
    ASSERT_TRUE(atlas->InitTexture(4, 4, kTexFormatAlpha8, 0));
    // 4 x 4 texels at one byte each for Alpha8, all at full coverage.
    std::fill(atlas->GetRawImageData(), atlas->GetRawImageData() + 16, UInt8(255));
    Draw("A", *font, *atlas);
    for (int y = 0; y < 12; ++y)
    {
        for (int x = 0; x < 12; ++x)
        {
            // The rectangle x 2, y -1, 8 wide and -8 high becomes columns 2 to 9 and rows 1 to 8,
            // since font units point up and the frame's rows go down. The 12 x 12 area also takes
            // in the empty border on each side of the glyph.
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 9;
            EXPECT_EQ(RedAt(x, y), inside ? 255 : 0) << x << ", " << y;
        }
    }
    // Made by this test and not held by the fixture, so TearDown does not destroy it.
    DestroySingleObject(atlas);
}
