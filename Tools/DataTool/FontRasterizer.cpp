/*
 * Renders characters of one font face through FreeType and packs them into a single alpha atlas
 * with matching glyph metrics and kerning. RasterizeConfiguredFace turns a file name into a path
 * and hands over to RasterizeFont, which first copies each rendered bitmap, then picks an atlas
 * size, then writes pixels and rectangles. Packing counts rows from the top, and the flip to
 * bottom-first storage happens only while the output is written. Kerning comes last and still
 * needs the open face.
 */
#include "Tools/DataTool/FontRasterizer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{

// RasterizeFont's problem text spells out 4096 itself, so a change here needs the same change
// there.
const int kMaxAtlasSide = 4096;

struct LibraryCloser
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
typedef std::unique_ptr<FT_LibraryRec_, LibraryCloser> LibraryHandle;
typedef std::unique_ptr<FT_FaceRec_, FaceCloser> FaceHandle;

// 26.6 fixed point to whole pixels, rounded.
int RoundPixels(FT_Pos value) { return int((value + 32) >> 6); }

struct RenderedGlyph
{
    uint32_t character = 0;
    // left and top place the bitmap relative to the pen on the baseline, top counting upward;
    // advance is already in whole pixels.
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;  // rows x width, top row first
    int atlasX = 0, atlasY = 0;     // of the bitmap's top-left, rows counted from the atlas's top
};

// Shelf packing in character order; false when the glyphs overflow the height.
bool PackGlyphs(std::vector<RenderedGlyph>& glyphs, int width, int height, int padding)
{
    // Each shelf is as tall as its tallest glyph. With width 16 and padding 1, glyphs 6 wide land
    // at x 1 and 8; a third would need 15 + 6 + 1 = 22, so it starts a new shelf at x 1.
    int x = padding, y = padding, shelfHeight = 0;
    for (RenderedGlyph& glyph : glyphs)
    {
        // A glyph that passes this test fits on a fresh shelf, so the wrap below needs no second
        // check.
        if (glyph.width + 2 * padding > width)
            return false;
        if (x + glyph.width + padding > width)
        {
            x = padding;
            y += shelfHeight + padding;
            shelfHeight = 0;
        }
        glyph.atlasX = x;
        glyph.atlasY = y;
        x += glyph.width + padding;
        shelfHeight = std::max(shelfHeight, glyph.rows);
    }
    // Height is checked only here, once the last shelf's height is known. Positions left by a
    // failed attempt are overwritten by the next one.
    return y + shelfHeight + padding <= height;
}

// The smallest power-of-two atlas, growing width and height in turn.
bool ChooseAtlas(std::vector<RenderedGlyph>& glyphs, int padding, int& outWidth, int& outHeight)
{
    int width = 16, height = 16;
    while (width <= kMaxAtlasSide && height <= kMaxAtlasSide)
    {
        if (PackGlyphs(glyphs, width, height, padding))
        {
            outWidth = width;
            outHeight = height;
            return true;
        }
        // Sizes run 16 x 16, 32 x 16, 32 x 32, 64 x 32 and so on, so the width is either equal to
        // the height or twice it. After 4096 x 4096 the width becomes 8192 and the loop ends.
        if (width <= height)
            width *= 2;
        else
            height *= 2;
    }
    return false;
}

} // namespace

bool FindConfiguredFace(const std::string& face, std::string& path)
{
    // The empty test comes first so that face[0] is a real character. The leading-dot test also
    // turns away "..", which contains no slash.
    if (face.empty() || face.find('/') != std::string::npos || face[0] == '.')
        return false;
    path = ConfiguredFaceFolder() + "/" + face;
    return true;
}

std::string ConfiguredFaceFolder() { return KESTROM_FONT_FACE_DIR; }

// Only a face of the configured folder: a source never reaches other files.
bool RasterizeConfiguredFace(const std::string& face, int pixelSize, const std::vector<uint32_t>& characters,
                             int padding, RasterizedFont& out, std::vector<std::string>& problems)
{
    FontRasterSource source;
    if (!FindConfiguredFace(face, source.facePath))
    {
        problems.push_back("\"face\" must name a font file of " + ConfiguredFaceFolder());
        return false;
    }
    source.pixelSize = pixelSize;
    source.characters = characters;
    source.padding = padding;
    std::string problem;
    if (!RasterizeFont(source, out, problem))
    {
        problems.push_back(problem);
        return false;
    }
    return true;
}

std::vector<uint32_t> PrintableAsciiCharacters()
{
    std::vector<uint32_t> characters;
    for (uint32_t c = 32; c <= 126; ++c)
        characters.push_back(c);
    return characters;
}

std::vector<uint32_t> PrintableLatin1Characters()
{
    // 95 ASCII characters followed by 96 from the supplement give 191, in ascending order; the
    // control codes 127 to 159 between them are left out.
    std::vector<uint32_t> characters = PrintableAsciiCharacters();
    for (uint32_t c = 160; c <= 255; ++c)
        characters.push_back(c);
    return characters;
}

bool RasterizeFont(const FontRasterSource& source, RasterizedFont& out, std::string& problem)
{
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
    {
        problem = "the font rasteriser could not start";
        return false;
    }
    LibraryHandle library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), source.facePath.c_str(), 0, &rawFace) != 0)
    {
        problem = "cannot read the font face " + source.facePath;
        return false;
    }
    // Declared after the library handle so that it is destroyed first: FT_Done_FreeType also frees
    // the library's faces, and closing this one afterwards would touch freed memory.
    FaceHandle face(rawFace);
    // The range test runs before the cast, so a negative size is never turned into a huge unsigned
    // one. The 0 width tells FreeType to use the height for both.
    if (source.pixelSize < 1 || source.pixelSize > 512 || FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(source.pixelSize)) != 0)
    {
        problem = "the font face cannot be rendered at " + std::to_string(source.pixelSize) + " pixels";
        return false;
    }
    // Out-of-range padding is clamped without a problem being recorded: -3 becomes 0 and 40
    // becomes 16.
    const int padding = std::max(0, std::min(source.padding, 16));
    const int ascent = RoundPixels(face->size->metrics.ascender);

    std::vector<RenderedGlyph> glyphs;
    for (uint32_t character : source.characters)
    {
        // A character that fails to load is left out of the font, and the rest still go in.
        if (FT_Load_Char(face.get(), character, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Only 8-bit grey coverage can be copied below. An empty bitmap, such as a space's, passes
        // whatever its mode because its advance is still needed.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
            continue;
        RenderedGlyph glyph;
        glyph.character = character;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.advance = RoundPixels(slot->advance.x);
        // The coverage has to be copied out because the next FT_Load_Char reuses the face's single
        // glyph slot.
        glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
        for (int row = 0; row < glyph.rows; ++row)
        {
            // Rows in FreeType's buffer lie pitch bytes apart, which can be more than the width,
            // so they are copied one at a time into tight rows.
            const uint8_t* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            std::copy(line, line + glyph.width, glyph.coverage.begin() + ptrdiff_t(row) * glyph.width);
        }
        glyphs.push_back(std::move(glyph));
    }

    int width = 0, height = 0;
    if (!ChooseAtlas(glyphs, padding, width, height))
    {
        problem = "the glyphs do not fit a 4096 x 4096 atlas";
        return false;
    }
    out.atlasWidth = width;
    out.atlasHeight = height;
    // Filled with zero first, so padding and unused space stay fully transparent.
    out.alpha.assign(size_t(width) * size_t(height), 0);
    out.glyphs.clear();
    for (const RenderedGlyph& glyph : glyphs)
    {
        // Atlas rows are stored bottom first: the glyph's top row goes highest.
        for (int row = 0; row < glyph.rows; ++row)
        {
            // In an atlas 32 high, a glyph at atlasY 1 with 10 rows puts its top row in stored row
            // 30 and its last in row 21, the same 21 that bottomRow gives below.
            const int atlasRow = height - 1 - (glyph.atlasY + row);
            std::copy(glyph.coverage.begin() + ptrdiff_t(row) * glyph.width,
                      glyph.coverage.begin() + ptrdiff_t(row + 1) * glyph.width,
                      out.alpha.begin() + ptrdiff_t(atlasRow) * width + glyph.atlasX);
        }
        CharacterInfo info;
        info.index = int(glyph.character);
        // With ascent 15, a glyph whose top is 12 and which has 12 rows starts at y -3 and ends at
        // -15, exactly on the baseline.
        info.vert = Rectf(float(glyph.left), float(glyph.top - ascent), float(glyph.width), -float(glyph.rows));
        const int bottomRow = height - (glyph.atlasY + glyph.rows);
        info.uv = Rectf(float(glyph.atlasX) / width, float(bottomRow) / height, float(glyph.width) / width,
                        float(glyph.rows) / height);
        info.width = float(glyph.advance);
        out.glyphs.push_back(info);
    }

    out.lineSpacing = float(RoundPixels(face->size->metrics.height));
    out.ascent = ascent;
    out.familyName = face->family_name != nullptr ? face->family_name : "";
    // Cleared even when the face has no kerning, so a reused output keeps no old pairs.
    out.kerning.clear();
    if (FT_HAS_KERNING(face.get()))
    {
        // Tries each ordered pair, since kerning for "AV" and "VA" can differ; 191 glyphs mean
        // 36,481 lookups.
        for (const RenderedGlyph& first : glyphs)
        {
            const FT_UInt firstIndex = FT_Get_Char_Index(face.get(), first.character);
            for (const RenderedGlyph& second : glyphs)
            {
                FT_Vector delta;
                const FT_UInt secondIndex = FT_Get_Char_Index(face.get(), second.character);
                if (FT_Get_Kerning(face.get(), firstIndex, secondIndex, FT_KERNING_DEFAULT, &delta) != 0 || delta.x == 0)
                    continue;
                // The key holds 16-bit characters, which the ASCII and Latin-1 sets fit. The delta
                // is in 1/64 pixels, so -64 is stored as -1.0.
                out.kerning.push_back(Font::KerningEntry(std::make_pair(UInt16(first.character), UInt16(second.character)),
                                                         float(delta.x) / 64.0f));
            }
        }
        std::stable_sort(out.kerning.begin(), out.kerning.end(), &Font::KerningKeyLess);
    }
    return true;
}
