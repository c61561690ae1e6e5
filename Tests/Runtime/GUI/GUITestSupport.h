#pragma once
// What the GUI tests share: fonts built by the data tool from field-by-field
// sources. The rect font's glyphs advance 10 units (space 5), hang from the
// pen as the tool's rasteriser makes them, and kern ('A', 'V') by -2; the
// grid font is 16 x 16 cells with 'B' at half an advance.

#include <string>

#include "Runtime/Filters/Misc/Font.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

class FontFixtureTest : public DataToolTest
{
protected:
    void SetUp() override;

    // The fixture fonts, woken as loaded.
    Font* RectFont();
    Font* GridFont();
    // A font source with the given fields (JSON object members) built and loaded.
    Font* BuildFont(const std::string& fields);
};

// A source of the built-in font as the default resources hold it: the atlas
// "builtin.assets" 10103 and the font 10102 rasterised from DejaVu Sans.
extern const char* const kBuiltinFontSource;

// The rect font's glyph of a letter: 8 wide, 10 rows, 2 above the pen's top.
std::string RectGlyphJSON(int index, float width);
