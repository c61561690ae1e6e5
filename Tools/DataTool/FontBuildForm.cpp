// The font's build form in data-tool sources: a rect font rasterised from a
// font face, its atlas written into the font's m_Texture (a Texture2D of the
// same source, listed before the font so its own fields do not overwrite it):
//
//   "build": {
//     "face": "DejaVuSans.ttf",          // a face of the folder found at configure time
//     "pixelSize": 16,
//     "characters": "printable latin-1", // the one set offered
//     "padding": 1
//   }
//
// The font becomes a rect font at its own size (m_FontSize 0) with the
// face's line spacing and kerning pairs.

#include <cstring>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tools/DataTool/DataToolClasses.h"
#include "Tools/DataTool/FontRasterizer.h"

namespace
{

struct FontBuildSource
{
    DECLARE_SERIALIZE(FontBuildSource)
    std::string face;
    int pixelSize = 16;
    std::string characters = "printable latin-1";
    int padding = 1;
};

template <class TransferFunction>
void FontBuildSource::Transfer(TransferFunction& transfer)
{
    TRANSFER(face);
    TRANSFER(pixelSize);
    TRANSFER(characters);
    TRANSFER(padding);
}

} // namespace

void ApplyFontBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems)
{
    Font& font = static_cast<Font&>(object);
    FontBuildSource build;
    build.Transfer(transfer);
    if (build.characters != "printable latin-1")
    {
        problems.push_back("\"characters\" must be \"printable latin-1\"");
        return;
    }
    Texture2D* atlas = dynamic_cast<Texture2D*>(font.GetTexture());
    if (atlas == nullptr)
    {
        problems.push_back("the font's m_Texture must name a Texture2D of the source");
        return;
    }

    RasterizedFont rasterized;
    if (!RasterizeConfiguredFace(build.face, build.pixelSize, PrintableLatin1Characters(), build.padding, rasterized,
                                 problems))
        return;
    if (!atlas->InitTexture(rasterized.atlasWidth, rasterized.atlasHeight, kTexFormatAlpha8, 0, 1) ||
        atlas->GetRawImageData() == nullptr)
    {
        problems.push_back("the atlas texture refused its size (its error is in the log)");
        return;
    }
    std::memcpy(atlas->GetRawImageData(), rasterized.alpha.data(), rasterized.alpha.size());

    font.SetGridFont(false);
    font.SetAsciiStartOffset(0);
    font.SetConvertCase(0);
    font.SetKerning(1.0f);
    font.SetLineSpacing(rasterized.lineSpacing);
    font.GetCharacterRects() = rasterized.glyphs;
    font.GetKerningValues() = rasterized.kerning;
}
