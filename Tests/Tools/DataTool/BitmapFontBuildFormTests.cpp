// The text asset's build form: a BMFont text definition and its page
// rasterised from DejaVu Sans, the same bytes on every build, every glyph's
// rectangle on the page over its coverage.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Tools/DataTool/TextureToolTest.h"

#include <algorithm>

namespace
{

// The build form is spliced in as raw JSON, not quoted, so it must be a complete JSON value. The
// identifiers are fixed because the tests load by them: 1 is the page and 2 the font definition.
// The page is named "Page", the name the build form refers to.
std::string BitmapFontSource(const std::string& output, const std::string& build)
{
    return "{\"output\": \"" + output +
           "\", \"objects\": ["
           "{\"name\": \"Page\", \"class\": \"Texture2D\", \"id\": 1, \"fields\": {\"m_Name\": \"Page\"}},"
           "{\"name\": \"Font\", \"class\": \"TextAsset\", \"id\": 2, \"fields\": {\"m_Name\": \"Font\"}, "
           "\"build\": " +
           build + "}]}";
}

const char* const kDejaVuBuild =
    "{\"face\": \"DejaVuSans.ttf\", \"pixelSize\": 24, \"characters\": \"printable ascii\", \"padding\": 1, "
    "\"page\": \"Page\"}";

// One "char" line of the definition: the character code and its rectangle on the page, in pixels,
// with y counted down from the top.
struct BitmapFontBuiltGlyph
{
    int id = 0, x = 0, y = 0, width = 0, height = 0;
};

class BitmapFontBuildFormTest : public TextureToolTest
{
protected:
    // Builds one source into the given output and returns the definition's text. A failed build is
    // reported here without ending the test, and the result is then empty, as it is when the asset
    // does not load, so callers must check for that before they go on.
    std::string BuildDefinition(const std::string& output)
    {
        if (!Build({{output + ".json", BitmapFontSource(output, kDejaVuBuild)}}))
        {
            ADD_FAILURE() << (m_Errors.empty() ? "no error" : m_Errors[0]);
            return "";
        }
        TextAsset* definition = LoadAs<TextAsset>(output, 2);
        return definition != nullptr ? definition->GetScriptText() : "";
    }
};

TEST_F(BitmapFontBuildFormTest, TheDefinitionHoldsNinetyFiveGlyphsANegativeSizeAndTheFacesKerning)
{
    const std::string text = BuildDefinition("first.assets");
    ASSERT_FALSE(text.empty());
    // Position 0 means the text begins with this line. The size is the source's pixelSize of 24,
    // negated.
    EXPECT_EQ(0u, text.find("info face=\"DejaVu Sans\" size=-24 "));
    EXPECT_NE(std::string::npos, text.find("\ncommon lineHeight=28 base=23 scaleW=")) << text.substr(0, 300);
    EXPECT_NE(std::string::npos, text.find("\nchars count=95\n"));

    Texture2D* page = LoadAs<Texture2D>("first.assets", 1);
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->GetRawImageData());
    const int width = page->GetDataWidth(), height = page->GetDataHeight();
    std::istringstream lines(text);
    std::string line;
    std::vector<BitmapFontBuiltGlyph> glyphs;
    // Starts at -1 so that a definition without a "kernings count" line cannot agree with the
    // number counted.
    int kernings = 0, announced = -1;
    while (std::getline(lines, line))
    {
        BitmapFontBuiltGlyph glyph;
        int first = 0, second = 0, amount = 0;
        // A line is taken by the first pattern that converts every one of its numbers. The "chars
        // count=95" line is not mistaken for a glyph, since its "s" fails to match " id=".
        if (std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d", &glyph.id, &glyph.x,
                        &glyph.y, &glyph.width, &glyph.height) == 5)
            glyphs.push_back(glyph);
        else if (std::sscanf(line.c_str(), "kerning first=%d second=%d amount=%d", &first, &second,
                             &amount) == 3)
            kernings += amount != 0 && first >= 32 && first <= 126 && second >= 32 && second <= 126 ? 1 : 0;
        else
            std::sscanf(line.c_str(), "kernings count=%d", &announced);
    }
    // Codes 32 to 126 inclusive make 126 - 32 + 1 = 95 characters.
    ASSERT_EQ(95u, glyphs.size());
    EXPECT_GT(kernings, 0);
    EXPECT_EQ(announced, kernings);
    // Glyphs are expected in code order without gaps, so index 0 is the space and index 33 is "A",
    // code 65.
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        const BitmapFontBuiltGlyph& glyph = glyphs[i];
        EXPECT_EQ(int(32 + i), glyph.id);
        // Fatal, because the loops below use the rectangle to index the pixel data and would read
        // outside the page.
        ASSERT_TRUE(glyph.x >= 0 && glyph.y >= 0 && glyph.x + glyph.width <= width &&
                    glyph.y + glyph.height <= height)
            << "glyph " << glyph.id;
        // Counted from the page's top; the page's rows are stored bottom first.
        int coverage = 0;
        for (int row = glyph.y; row < glyph.y + glyph.height; ++row)
        {
            for (int column = glyph.x; column < glyph.x + glyph.width; ++column)
            {
                // Four bytes a texel, with the row flipped. On a 256 by 256 page, row 10 and
                // column 5 give ((255 - 10) * 256 + 5) * 4 = 250900.
                const uint8_t* texel = page->GetRawImageData() + ((height - 1 - row) * width + column) * 4;
                // The colour stays at full value even where nothing is drawn; the glyph's shape is
                // in the alpha byte alone.
                EXPECT_EQ(255, texel[0]);
                coverage += texel[3];
            }
        }
        // Checks both directions: the space must have no coverage at all, and every other glyph
        // must have some, which catches a rectangle that points at an empty part of the page.
        EXPECT_EQ(glyph.id == ' ', coverage == 0) << "glyph " << glyph.id;
    }
}

// The two builds go to different files, so both can be loaded and compared side by side.
TEST_F(BitmapFontBuildFormTest, EveryBuildWritesTheSameBytes)
{
    const std::string first = BuildDefinition("one.assets");
    const std::string second = BuildDefinition("two.assets");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    Texture2D* one = LoadAs<Texture2D>("one.assets", 1);
    Texture2D* two = LoadAs<Texture2D>("two.assets", 1);
    ASSERT_TRUE(one != nullptr && two != nullptr);
    // Equal sizes are asserted first, since the byte count below comes from the first page and is
    // used to read both.
    ASSERT_EQ(one->GetDataWidth(), two->GetDataWidth());
    ASSERT_EQ(one->GetDataHeight(), two->GetDataHeight());
    const size_t bytes = size_t(one->GetDataWidth()) * size_t(one->GetDataHeight()) * 4;
    EXPECT_TRUE(std::equal(one->GetRawImageData(), one->GetRawImageData() + bytes, two->GetRawImageData()));
}

// A source that names a face outside the folder, another set or no page is refused whole.
TEST_F(BitmapFontBuildFormTest, ASourceWithABadBuildIsRefused)
{
    // Paired by index with the expected messages below, so a new case needs an entry in both
    // arrays and a higher loop bound. Each source has one bad key, and the keys it leaves out are
    // not what the expected message is about.
    const char* const builds[] = {
        "{\"face\": \"../etc/passwd\", \"page\": \"Page\"}",
        "{\"face\": \"DejaVuSans.ttf\", \"characters\": \"printable latin-1\", \"page\": \"Page\"}",
        "{\"face\": \"DejaVuSans.ttf\", \"page\": null}",
    };
    const char* const problems[] = {"\"face\" must name a font file", "\"characters\" must be",
                                    "\"page\" must name"};
    for (int i = 0; i < 3; ++i)
    {
        m_Errors.clear();
        const std::string output = "bad" + std::to_string(i) + ".assets";
        EXPECT_FALSE(Build({{output + ".json", BitmapFontSource(output, builds[i])}})) << builds[i];
        EXPECT_TRUE(ErrorsContain(problems[i])) << (m_Errors.empty() ? "no error" : m_Errors[0]);
    }
}

} // namespace
