#pragma once
// The data tool's font rasteriser: renders a character set of a font face
// at one pixel size into an 8-bit alpha atlas and describes it as a rect
// font. Only the tool links the rasteriser library; the engine reads the
// result like any stored font.
//
// Glyph quads hang below the pen as a grid cell does (0, 0, 1, -1): x is
// the left bearing, y the top bearing minus the face's ascent, width the
// bitmap's width, height minus its rows. Atlas rectangles are normalised
// with y up (the atlas's first row is its bottom). The advance is rounded
// to whole pixels. Kerning pairs come sorted by the font's lookup order.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"

struct FontRasterSource
{
    std::string facePath;
    int pixelSize = 16;
    std::vector<uint32_t> characters;
    int padding = 1;  // empty pixels around every glyph in the atlas
};

struct RasterizedFont
{
    int atlasWidth = 0;
    int atlasHeight = 0;
    std::vector<uint8_t> alpha;  // atlasWidth x atlasHeight, first row at the bottom
    std::vector<CharacterInfo> glyphs;
    Font::KerningValues kerning;
    float lineSpacing = 0.0f;
    int ascent = 0;          // from the top of a line to its baseline, whole pixels
    std::string familyName;  // the face's family, as the face names it
};

// The path of a face of the folder found at configure time; false for a
// name that would reach any other file. Sources name faces by file name.
bool FindConfiguredFace(const std::string& face, std::string& path);
std::string ConfiguredFaceFolder();

// Printable ASCII (32-126) and the printable Latin-1 supplement (160-255).
std::vector<uint32_t> PrintableLatin1Characters();
// Printable ASCII alone (32-126).
std::vector<uint32_t> PrintableAsciiCharacters();

// The build forms' step: a face of the configured folder (by file name)
// rasterised; false, with the problem recorded, when the name or the face
// cannot be used.
bool RasterizeConfiguredFace(const std::string& face, int pixelSize, const std::vector<uint32_t>& characters,
                             int padding, RasterizedFont& out, std::vector<std::string>& problems);

// False, with the reason, when the face cannot be read or the glyphs do
// not fit a 4096 x 4096 atlas.
bool RasterizeFont(const FontRasterSource& source, RasterizedFont& out, std::string& problem);
