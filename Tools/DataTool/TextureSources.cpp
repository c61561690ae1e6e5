#include "Tools/DataTool/TextureSources.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"

namespace
{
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
    DecodedTexture(const DecodedTexture&) = delete;
    DecodedTexture& operator=(const DecodedTexture&) = delete;

    Texture2D* texture;
};
} // namespace

bool FillPixelsFromImageFile(Object& object, const std::string& path, std::string& problem)
{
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
