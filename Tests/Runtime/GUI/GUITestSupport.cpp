/*
 * Builds small fonts from JSON text and loads them, so that the GUI tests know each advance,
 * rectangle and kerning value beforehand. RectFont and GridFont put together the font's fields and
 * pass them to BuildFont, which wraps them in a source with one object, runs the data tool and
 * loads that object. TextMesh is registered through a callback, apart from the fonts.
 */
#include "Tests/Runtime/GUI/GUITestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/LogCapture.h"

namespace
{

void RegisterTextMeshNow()
{
    Object::RegisterClass(ClassID(TextMesh), ClassID(Component), "TextMesh", sizeof(TextMesh), &ProduceObject<TextMesh>,
                          false);
}

} // namespace

// TextMesh is off the engine's class list; its tests enter it themselves.
void BindDataToolTestDoubles()
{
    RegisterClassCallbacks(ClassID(TextMesh), &RegisterTextMeshNow, nullptr, nullptr);
}

const char* const kBuiltinFontSource = R"({
    "output": "builtin.assets",
    "objects": [
        { "name": "Atlas", "class": "Texture2D", "id": 10103, "fields": { "m_Name": "Arial.ttf" } },
        { "name": "Font", "class": "Font", "id": 10102, "fields": { "m_Name": "Arial.ttf", "m_Texture": "Atlas" },
          "build": { "face": "DejaVuSans.ttf", "pixelSize": 16, "characters": "printable latin-1", "padding": 1 } }
    ]
})";

// x 1 is the left bearing; y -2 with height -10 puts the rows from 2 to 12 below the line's top.
// Just the character code and the advance vary.
std::string RectGlyphJSON(int index, float width)
{
    return FormatString("{\"index\": %d, \"uv\": {\"x\": 0.25, \"y\": 0.5, \"width\": 0.125, \"height\": 0.25}, "
                        "\"vert\": {\"x\": 1, \"y\": -2, \"width\": 8, \"height\": -10}, \"width\": %g}",
                        index, width);
}

void FontFixtureTest::SetUp()
{
    DataToolTest::SetUp();
}

// The fields follow a comma in the source, so they must not be empty or end in a comma. Returns
// null after recording a failure when the build fails.
Font* FontFixtureTest::BuildFont(const std::string& fields)
{
    // The counter gives each font its own file name, so a test can hold a rect font and a grid
    // font at once.
    static int s_Built = 0;
    const std::string name = FormatString("font%d.assets", ++s_Built);
    const std::string source = "{\"output\": \"" + name + "\", \"objects\": [{\"name\": \"Fixture\", \"class\": \"Font\", "
                               "\"id\": 1, \"fields\": {\"m_Name\": \"Fixture\", " + fields + "}}]}";
    if (!Build({{name + ".json", source}}))
    {
        ADD_FAILURE() << "the font source did not build: " << (m_Errors.empty() ? "" : m_Errors[0]);
        return nullptr;
    }
    return LoadAs<Font>(name, 1);
}

Font* FontFixtureTest::RectFont()
{
    std::string glyphs = RectGlyphJSON(' ', 5);
    for (int c : {'A', 'B', 'V', 'a', 'b', 'c', 'd', 'e', 'f', 'g'})
        glyphs += ", " + RectGlyphJSON(c, 10);
    // A character code above 255, with an advance of 7 unlike the letters.
    glyphs += ", " + RectGlyphJSON(300, 7);
    return BuildFont("\"m_GridFont\": false, \"m_LineSpacing\": 16, \"m_Kerning\": 1, \"m_CharacterRects\": [" + glyphs +
                     "], \"m_KerningValues\": [{\"first\": {\"first\": 65, \"second\": 86}, \"second\": -2}]");
}

Font* FontFixtureTest::GridFont()
{
    return BuildFont("\"m_GridFont\": true, \"m_FontCountX\": 16, \"m_FontCountY\": 16, \"m_LineSpacing\": 1, "
                     "\"m_Kerning\": 1, \"m_PerCharacterKerning\": [{\"first\": 66, \"second\": 0.5}]");
}
