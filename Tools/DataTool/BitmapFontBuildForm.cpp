// The bitmap font's build form in data-tool sources: a text asset becomes a
// BMFont text definition rasterised from a font face, its page written into
// a Texture2D of the same source (listed before the text asset, so that its
// own fields do not overwrite the pixels):
//
//   "build": {
//     "face": "DejaVuSans.ttf",        // a face of the folder found at configure time
//     "pixelSize": 32,
//     "characters": "printable ascii", // the one set offered: 95 glyphs
//     "padding": 1,
//     "page": "FontPage"               // the Texture2D that takes the page
//   }
//
// The definition is the generator's text form: an info line with the face's
// family and the size negated (the nominal size matches the glyph height), a
// common line with the line spacing, the ascent as base and the page size,
// one char line per glyph with its page rectangle counted from the page's
// top, and the face's kerning pairs in whole pixels. The page is white with
// the glyph coverage in alpha. The same source gives the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tools/DataTool/DataToolClasses.h"
#include "Tools/DataTool/FontRasterizer.h"

namespace
{

struct BitmapFontBuildSource
{
    DECLARE_SERIALIZE(BitmapFontBuildSource)
    std::string face;
    int pixelSize = 32;
    std::string characters = "printable ascii";
    int padding = 1;
    PPtr<Texture2D> page;
};

template <class TransferFunction> void BitmapFontBuildSource::Transfer(TransferFunction& transfer)
{
    TRANSFER(face);
    TRANSFER(pixelSize);
    TRANSFER(characters);
    TRANSFER(padding);
    TRANSFER(page);
}

void AppendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendLine(std::string& text, const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (length > 0)
        text.append(line, size_t(std::min(length, int(sizeof(line)) - 1)));
    text += '\n';
}

int Pixels(float normalised, int side)
{
    return int(std::lround(double(normalised) * side));
}

std::string Definition(const RasterizedFont& font, int pixelSize, const std::string& pageName)
{
    std::string text;
    AppendLine(text,
               "info face=\"%s\" size=-%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
               "padding=0,0,0,0 spacing=1,1 outline=0",
               font.familyName.c_str(), pixelSize);
    AppendLine(
        text,
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 "
        "blueChnl=4",
        int(font.lineSpacing), font.ascent, font.atlasWidth, font.atlasHeight);
    AppendLine(text, "page id=0 file=\"%s.png\"", pageName.c_str());
    AppendLine(text, "chars count=%d", int(font.glyphs.size()));
    for (const CharacterInfo& glyph : font.glyphs)
    {
        // The rasteriser's rectangles are y up from the bottom row; the
        // definition counts rows from the top.
        const int width = Pixels(glyph.uv.width, font.atlasWidth);
        const int height = Pixels(glyph.uv.height, font.atlasHeight);
        const int top = font.atlasHeight - Pixels(glyph.uv.y, font.atlasHeight) - height;
        AppendLine(
            text,
            "char id=%-4d x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
            "page=0  chnl=15",
            glyph.index, Pixels(glyph.uv.x, font.atlasWidth), top, width, height, int(glyph.vert.x),
            -int(glyph.vert.y), int(glyph.width));
    }
    AppendLine(text, "kernings count=%d", int(font.kerning.size()));
    for (const Font::KerningEntry& pair : font.kerning)
        AppendLine(text, "kerning first=%-3d second=%-3d amount=%ld", int(pair.first.first),
                   int(pair.first.second), std::lround(pair.second));
    return text;
}

} // namespace

void ApplyBitmapFontBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems)
{
    TextAsset& definition = static_cast<TextAsset&>(object);
    BitmapFontBuildSource build;
    build.Transfer(transfer);
    if (build.characters != "printable ascii")
    {
        problems.push_back("\"characters\" must be \"printable ascii\"");
        return;
    }
    Texture2D* page = build.page;
    if (page == nullptr)
    {
        problems.push_back("\"page\" must name a Texture2D of the source");
        return;
    }

    RasterizedFont rasterized;
    if (!RasterizeConfiguredFace(build.face, build.pixelSize, PrintableAsciiCharacters(), build.padding,
                                 rasterized, problems))
        return;
    if (!page->InitTexture(rasterized.atlasWidth, rasterized.atlasHeight, kTexFormatRGBA32, 0, 1) ||
        page->GetRawImageData() == nullptr)
    {
        problems.push_back("the page texture refused its size (its error is in the log)");
        return;
    }
    uint8_t* pixels = page->GetRawImageData();
    for (size_t i = 0; i < rasterized.alpha.size(); ++i)
    {
        pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = 255;
        pixels[4 * i + 3] = rasterized.alpha[i];
    }
    definition.SetScriptText(Definition(rasterized, build.pixelSize, page->GetName()));
}
