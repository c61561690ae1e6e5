/*
 * Builds the built-in font asset from its JSON source and checks the result from three sides: the
 * loaded font's glyph geometry against the atlas pixels, the bytes of the built file across two
 * builds, and the error for a face path that leaves the font folder. The first two tests assert
 * that the build succeeded, since loading or reading the asset means nothing otherwise.
 */
#include "Tests/Runtime/GUI/GUITestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{

class BuiltinFontTest : public FontFixtureTest
{
protected:
    // Binary mode keeps newline translation from altering the bytes. A file that cannot be opened
    // reads as an empty string, so the caller checks for that before it compares two builds.
    std::string ReadBuiltFile() const
    {
        std::ifstream in(Folder() + "/builtin.assets", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace

TEST_F(BuiltinFontTest, EveryPrintableGlyphLiesInsideTheAtlasWithItsCoverage)
{
    ASSERT_TRUE(Build({{"builtin.json", kBuiltinFontSource}})) << (m_Errors.empty() ? "" : m_Errors[0]);
    Font* font = LoadAs<Font>("builtin.assets", 10102);
    ASSERT_NE(font, nullptr);
    Texture2D* atlas = dynamic_cast<Texture2D*>(font->GetTexture());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatAlpha8);
    const int width = atlas->GetDataWidth();
    const int height = atlas->GetDataHeight();
    // A power of two has one bit set, which n & (n - 1) clears: 256 & 255 is 0, but 300 & 299 is
    // 296.
    EXPECT_EQ(width & (width - 1), 0);
    EXPECT_EQ(height & (height - 1), 0);
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_GE(font->GetLineSpacing(), 16.0f);
    const UInt8* pixels = atlas->GetRawImageData();
    ASSERT_NE(pixels, nullptr);

    for (UInt16 c = 33; c <= 126; ++c)
    {
        SCOPED_TRACE(std::string(1, char(c)));
        Rectf vert, uv;
        bool flipped;
        font->LookupGlyph(c, 0, 0, vert, uv, flipped);
        EXPECT_GT(font->GetAdvance(c, 0, 0), 0.0f);
        EXPECT_GT(vert.width, 0.0f);
        EXPECT_LT(vert.height, 0.0f);
        EXPECT_LE(vert.y, 0.0f);  // hangs below the pen
        // UVs are fractions of the atlas, so scaling by its size gives texels. Rounding keeps a
        // product such as 12.9999 from being cut to 12.
        const int x0 = int(std::lround(uv.x * width));
        const int y0 = int(std::lround(uv.y * height));
        const int w = int(std::lround(uv.width * width));
        const int h = int(std::lround(uv.height * height));
        ASSERT_GE(x0, 0);
        ASSERT_GE(y0, 0);
        ASSERT_LE(x0 + w, width);
        ASSERT_LE(y0 + h, height);
        // One quad unit must cover one texel. The quad's height is negative, hence the sign
        // change.
        EXPECT_EQ(w, int(vert.width));
        EXPECT_EQ(h, int(-vert.height));
        int covered = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                covered += pixels[y * width + x] != 0;
        EXPECT_GT(covered, 0);
    }
    EXPECT_GT(font->GetAdvance(' ', 0, 0), 0.0f);

    const Font::KerningValues& kerning = font->GetKerningValues();
    EXPECT_TRUE(std::is_sorted(kerning.begin(), kerning.end(), &Font::KerningKeyLess));
}

TEST_F(BuiltinFontTest, TwoBuildsAreByteIdentical)
{
    ASSERT_TRUE(Build({{"builtin.json", kBuiltinFontSource}}));
    const std::string first = ReadBuiltFile();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(Build({{"builtin.json", kBuiltinFontSource}}));
    EXPECT_EQ(ReadBuiltFile(), first);
}

TEST_F(BuiltinFontTest, FacesOutsideTheFontFolderAreRefused)
{
    std::string source = kBuiltinFontSource;
    // 14 is the length of the replaced name. If the source no longer held that name, find would
    // return npos and replace would throw.
    source.replace(source.find("DejaVuSans.ttf"), 14, "../../etc/passwd");
    EXPECT_FALSE(Build({{"builtin.json", source}}));
    EXPECT_TRUE(ErrorsContain("\\\"face\\\" must name a font file") || ErrorsContain("\"face\" must name a font file"));
}
