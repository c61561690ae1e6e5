// Sprite texts drawn on Mesa with the fixture's font rasterised from DejaVu
// Sans (Fixtures/text.json): at 1/32 world unit per font pixel every font
// texel covers one pixel of the 64 x 64 view, so each glyph's pixels must
// show the page's coverage at the place the definition's own numbers put it
// (read here from the definition text, independently of the kit), in the
// vertex colour, and nothing past a clip edge.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Managed/Kits/Host/KitFixtureTest.h"

namespace
{

struct FontGlyph
{
    int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, advance = 0;
};

// A glyph's box on screen (column and row from the top of its top-left
// pixel) and the page texel (from the top) that pixel shows.
struct PlacedGlyph
{
    char character = 0;
    int column = 0, row = 0;
    FontGlyph glyph;
};

class TextMesa : public KitMesaTest
{
protected:
    // The text's top-left corner lies at this pixel.
    static const int kOriginColumn = 2;
    static const int kOriginRow = 12;

    void SetUp() override
    {
        KitMesaTest::SetUp();
        OpenFixture("text.assets", 4);
        auto* definition = dynamic_cast<TextAsset*>(Load(2));
        m_Page = dynamic_cast<Texture2D*>(Load(1));
        ASSERT_NE(nullptr, definition);
        ASSERT_NE(nullptr, m_Page);
        ASSERT_NE(nullptr, m_Page->GetRawImageData());
        ReadDefinition(definition->GetScriptText());
        ASSERT_EQ(95u, m_Glyphs.size());
    }

    void ReadDefinition(const std::string& text)
    {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            FontGlyph glyph;
            int id = 0, first = 0, second = 0, amount = 0;
            if (std::sscanf(line.c_str(),
                            "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d", &id,
                            &glyph.x, &glyph.y, &glyph.width, &glyph.height, &glyph.xoffset, &glyph.yoffset,
                            &glyph.advance) == 8)
                m_Glyphs[id] = glyph;
            else if (std::sscanf(line.c_str(), "kerning first=%d second=%d amount=%d", &first, &second,
                                 &amount) == 3)
                m_Kerning[{first, second}] = amount;
        }
    }

    void Show(const char* text, const char* shown)
    {
        void* arguments[] = {ObjectToMonoObject(Load(2)), ObjectToMonoObject(Load(4)),
                             CreateMonoString(text)};
        ASSERT_EQ("", Run("SpriteTextChecks", "SetUpDrawn", arguments));
        m_Placed.clear();
        int pen = 0;
        for (const char* c = shown; *c != 0; ++c)
        {
            if (c != shown)
            {
                auto pair = m_Kerning.find({c[-1], *c});
                pen += m_Glyphs[c[-1]].advance + (pair != m_Kerning.end() ? pair->second : 0);
            }
            const FontGlyph& glyph = m_Glyphs[*c];
            m_Placed.push_back({*c, kOriginColumn + pen + glyph.xoffset, kOriginRow + glyph.yoffset, glyph});
        }
    }

    // The page's coverage at a texel counted from the top.
    int Coverage(int x, int y) const
    {
        const int width = m_Page->GetDataWidth(), height = m_Page->GetDataHeight();
        return m_Page->GetRawImageData()[size_t(((height - 1 - y) * width + x) * 4 + 3)];
    }

    // The pixel at a column and a row from the top.
    std::vector<int> ScreenPixel(int column, int rowFromTop) const
    {
        return Pixel(column, kSize - 1 - rowFromTop);
    }

    bool InOtherGlyph(size_t index, int column, int row) const
    {
        for (size_t k = 0; k < m_Placed.size(); ++k)
        {
            const PlacedGlyph& other = m_Placed[k];
            if (k != index && column >= other.column && column < other.column + other.glyph.width &&
                row >= other.row && row < other.row + other.glyph.height)
                return true;
        }
        return false;
    }

    // Every pixel of every glyph left of the column (that no other glyph
    // covers) against its texel times the glyph's tint; the pixels checked
    // with real coverage are counted.
    int ExpectGlyphTexels(const std::map<char, std::vector<float>>& tints, int beforeColumn = kSize)
    {
        int covered = 0;
        for (size_t index = 0; index < m_Placed.size(); ++index)
        {
            const PlacedGlyph& placed = m_Placed[index];
            auto tint = tints.find(placed.character);
            const std::vector<float> rgb = tint != tints.end() ? tint->second : std::vector<float>{1, 1, 1};
            for (int j = 0; j < placed.glyph.height; ++j)
            {
                for (int i = 0; i < placed.glyph.width; ++i)
                {
                    const int column = placed.column + i, row = placed.row + j;
                    if (column >= beforeColumn || InOtherGlyph(index, column, row))
                        continue;
                    const int coverage = Coverage(placed.glyph.x + i, placed.glyph.y + j);
                    const std::vector<int> pixel = ScreenPixel(column, row);
                    for (int channel = 0; channel < 3; ++channel)
                        EXPECT_NEAR(int(rgb[size_t(channel)] * coverage + 0.5f), pixel[size_t(channel)], 3)
                            << "'" << placed.character << "' texel (" << i << ", " << j << ") at column "
                            << column << ", row " << row << ", channel " << channel;
                    covered += coverage > 128 ? 1 : 0;
                }
            }
        }
        return covered;
    }

    Texture2D* m_Page = nullptr;
    std::map<int, FontGlyph> m_Glyphs;
    std::map<std::pair<int, int>, int> m_Kerning;
    std::vector<PlacedGlyph> m_Placed;
};

TEST_F(TextMesa, EveryGlyphPixelShowsThePageTexelTheDefinitionPutsThere)
{
    Show("Hello", "Hello");
    Draw("SpriteTextChecks");
    EXPECT_GT(ExpectGlyphTexels({}), 60);
}

TEST_F(TextMesa, ATaggedWordShowsInItsColour)
{
    Show("Hi [#FF0000]red", "Hi red");
    Draw("SpriteTextChecks");
    const std::vector<float> red = {1, 0, 0};
    EXPECT_GT(ExpectGlyphTexels({{'r', red}, {'e', red}, {'d', red}}), 60);
}

TEST_F(TextMesa, NothingShowsPastAClipEdge)
{
    Show("Hello", "Hello");
    Run("SpriteTextChecks", "ClipAtTheMiddle");
    Draw("SpriteTextChecks");
    EXPECT_GT(ExpectGlyphTexels({}, kSize / 2), 30);
    for (int row = 0; row < kSize; ++row)
    {
        for (int column = kSize / 2; column < kSize; ++column)
            EXPECT_EQ(0, ScreenPixel(column, row)[0]) << "column " << column << ", row " << row;
    }
}

} // namespace
