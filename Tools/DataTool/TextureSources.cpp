/*
 * Gives a texture its pixels either from a PNG file or from a list of solid rectangles. Both ways
 * take the pixel format and the mip flag from the texture as it stands, refuse compressed formats,
 * size it with InitTexture, write level 0 and rebuild the mip levels last, so the texture's own
 * fields must be set beforehand. The image way decodes into a scratch texture and blits from it,
 * while the cell way checks the whole list and then paints it in order. Failures come back as
 * text.
 */
#include "Tools/DataTool/TextureSources.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataTool/DataToolClasses.h"

namespace
{
struct AtlasCellSource
{
    DECLARE_SERIALIZE(AtlasCellSource)
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
};

template <class TransferFunction>
void AtlasCellSource::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(width);
    TRANSFER(height);
    TRANSFER(color);
}

struct AtlasBuildSource
{
    // A size that stays 0 is refused by the range check in ApplyTextureBuildForm.
    DECLARE_SERIALIZE(AtlasBuildSource)
    int width = 0;
    int height = 0;
    std::vector<AtlasCellSource> cells;
};

template <class TransferFunction>
void AtlasBuildSource::Transfer(TransferFunction& transfer)
{
    TRANSFER(width);
    TRANSFER(height);
    TRANSFER(cells);
}

// Decodes into a texture of its own, destroyed with the scope.
struct DecodedTexture
{
    DecodedTexture()
        : texture(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal)))
    {
    }
    ~DecodedTexture()
    {
        if (texture != nullptr)
            DestroySingleObject(texture);
    }
    // A copy would destroy the same texture a second time.
    DecodedTexture(const DecodedTexture&) = delete;
    DecodedTexture& operator=(const DecodedTexture&) = delete;

    Texture2D* texture;
};
} // namespace

bool FillPixelsFromImageFile(Object& object, const std::string& path, std::string& problem)
{
    // Any Object may come in here, so the type is tested; ApplyTextureBuildForm instead relies on
    // its caller to pass a Texture2D.
    Texture2D* target = dynamic_cast<Texture2D*>(&object);
    if (target == nullptr)
    {
        problem = "\"image\" is only for textures";
        return false;
    }
    const int format = target->GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        problem = "a compressed texture cannot be made from an image; give its bytes in \"image data\"";
        return false;
    }
    std::string bytes;
    if (!ReadStringFromFile(&bytes, path))
    {
        problem = "cannot read the image " + path;
        return false;
    }
    // Decoding goes to a scratch texture so that the target keeps its own format, and a file that
    // fails to decode leaves the target as it was.
    DecodedTexture decoded;
    ImageDecodeMessage message;
    if (decoded.texture == nullptr ||
        !LoadPNGIntoTexture(*decoded.texture, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false,
                            nullptr, &message))
    {
        problem = "the image " + path + " is not a PNG file this tool can read (" + message.text + ")";
        return false;
    }
    ImageReference source;
    ImageReference destination;
    // The order matters: the source must be referenced before its size is read, and the
    // destination only after InitTexture has given the target that size. A 64 by 32 image makes
    // the target 64 by 32, whatever size it had.
    if (!decoded.texture->GetImageReference(&source, 0, 0) ||
        !target->InitTexture(source.GetWidth(), source.GetHeight(), format,
                             target->HasMipMap() ? kTextureInitMipMap : 0, 1) ||
        !target->GetImageReference(&destination, 0, 0))
    {
        problem = "the image " + path + " does not fit a texture";
        return false;
    }
    BlitImage(destination, source, kImageBlitCopy);
    target->RebuildMipMap();
    return true;
}

void ApplyTextureBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems)
{
    Texture2D& texture = static_cast<Texture2D&>(object);
    AtlasBuildSource build;
    build.Transfer(transfer);
    // The upper bound also keeps the pixel count at 16777216 or less, which fits the int that
    // SetPixels is given.
    if (build.width < 1 || build.height < 1 || build.width > 4096 || build.height > 4096)
    {
        problems.push_back("\"width\" and \"height\" must be from 1 to 4096");
        return;
    }
    const int format = texture.GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        problems.push_back("a compressed texture cannot be painted from cells");
        return;
    }
    // The whole list is checked before InitTexture, so a bad cell leaves the texture unchanged.
    for (size_t index = 0; index < build.cells.size(); ++index)
    {
        const AtlasCellSource& cell = build.cells[index];
        // Subtracting from the texture size avoids the overflow that x + width could hit with a
        // huge x. In a texture 64 wide, a cell 32 wide may start at x 32 but not at 33; a cell
        // wider than the texture makes the right side negative and fails for any x.
        if (cell.x < 0 || cell.y < 0 || cell.width < 1 || cell.height < 1 || cell.x > build.width - cell.width ||
            cell.y > build.height - cell.height)
        {
            problems.push_back("cell " + std::to_string(index) + " does not lie inside the texture");
            return;
        }
    }
    if (!texture.InitTexture(build.width, build.height, format, texture.HasMipMap() ? kTextureInitMipMap : 0, 1))
    {
        problems.push_back("the texture refused its size (its error is in the log)");
        return;
    }
    // The clear gives pixels outside the cells their transparent black. No cell is larger than the
    // texture, so the later assigns reuse this buffer.
    std::vector<ColorRGBAf> block(size_t(build.width) * size_t(build.height), ColorRGBAf(0, 0, 0, 0));
    texture.SetPixels(0, 0, build.width, build.height, int(block.size()), block.data(), 0, 0);
    for (const AtlasCellSource& cell : build.cells)
    {
        // In a texture 64 high, a cell with y 0 and height 16 starts at texture row 64 - 0 - 16 =
        // 48, the top 16 rows.
        block.assign(size_t(cell.width) * size_t(cell.height), cell.color);
        // Rows count down from the top in the source, up from the bottom in the texture.
        texture.SetPixels(cell.x, build.height - cell.y - cell.height, cell.width, cell.height, int(block.size()),
                          block.data(), 0, 0);
    }
    texture.RebuildMipMap();
}
