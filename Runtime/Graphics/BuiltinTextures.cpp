/*
 * Builds the engine's procedural textures on the CPU and keeps them in file-level pointers that
 * the getters hand out. CreateBuiltinTextures has to run first; before that, and for a texture
 * whose creation failed, the getters give null or the ID 0. The 2D textures go through
 * CreateBuiltinTexture, which calls a fill function for each pixel, while the volume and the cube
 * map get one value over all their bytes. Both ways start from ProduceHiddenTexture and destroy
 * the object again when its storage is refused.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"

#include <cmath>
#include <cstring>

namespace
{

// Set before the first texture is made and not cleared afterwards, so a texture that could not be
// built stays null instead of being retried.
bool s_Created = false;
Texture2D* s_Textures[kBuiltinTextureKindCount] = {};
Texture2D* s_HaloFalloff = nullptr;
Texture2D* s_Attenuation = nullptr;
// The neutral texture of each dimension, held for the life of the process
// like the other built-ins (the device asks only for their IDs).
Texture* s_DefaultTextures[kTexDimAny + 1] = {};

// The colour is a template argument because BuiltinTextureFill is a plain function pointer with no
// room for extra data. Four bytes are written, so the format must have four bytes a pixel.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A> void FillConstant(uint8_t* pixel, int, int, int, int)
{
    pixel[0] = R;
    pixel[1] = G;
    pixel[2] = B;
    pixel[3] = A;
}

void FillRamp(uint8_t* pixel, int x, int, int, int)
{
    // memset keeps only the low byte of x, so the ramp needs a width of at most 256: x = 256 would
    // start again at 0.
    std::memset(pixel, x, 4);
}

void FillRadialFalloff(uint8_t* pixel, int x, int y, int width, int height)
{
    // Measured from the texel at (width / 2, height / 2), so both sides must be at least 2. At 64
    // x 64, x = 48 and y = 32 give dx = 0.5, r2 = 0.25 and 0.5 + 0.75 * 255 = 191.75, stored as
    // 191.
    const float dx = static_cast<float>(x - width / 2) / static_cast<float>(width / 2);
    const float dy = static_cast<float>(y - height / 2) / static_cast<float>(height / 2);
    const float r2 = dx * dx + dy * dy;
    // Outside the unit circle 1 - r2 is negative, and converting such a float to uint8_t can be
    // undefined, so 0 is chosen before the conversion.
    pixel[0] = r2 > 1.0f ? 0 : static_cast<uint8_t>(0.5f + (1.0f - r2) * 255.0f);
}

// The light's attenuation curve at range 1, fading to 0 over its last 36%.
float LightAttenuation(int x, int width)
{
    const float t = static_cast<float>(x) / static_cast<float>(width);
    float attenuation = 1.0f / (1.0f + 25.0f * t);
    // The factor is 1 at t = 0.64, so the fade begins without a step. At t = 0.82 it halves 1 /
    // 21.5 to about 0.023.
    if (t >= 0.64f)
        attenuation *= 1.0f - (t - 0.64f) / 0.36f;
    // Past t = 1 the fade factor turns negative, hence the cut to 0.
    return t > 1.0f ? 0.0f : attenuation;
}

void FillAttenuation8(uint8_t* pixel, int x, int, int width, int)
{
    pixel[0] = static_cast<uint8_t>(0.5f + LightAttenuation(x, width) * 255.0f);
}

void FillAttenuation16(uint8_t* pixel, int x, int, int width, int)
{
    const uint16_t value = static_cast<uint16_t>(0.5f + LightAttenuation(x, width) * 65535.0f);
    std::memcpy(pixel, &value, sizeof(value));
}

template <class T> T* ProduceHiddenTexture()
{
    Object* object = Object::Produce(T::GetClassIDStatic(), 0, nullptr, CreateNormal);
    T* texture = dynamic_cast<T*>(object);
    if (!texture)
    {
        // An object of another type is not passed on to the caller, so it has to be destroyed
        // here.
        if (object)
            DestroySingleObject(object);
        return nullptr;
    }
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromCopy);
    texture->SetHideFlags(kEngineObjectHideFlags);
    return texture;
}

// The neutral grey of a dimension without a real texture; imageCount images
// (six cube faces, or the depth of a volume) of one texel.
template <class T> T* CreateNeutralTexture(int imageCount)
{
    T* texture = ProduceHiddenTexture<T>();
    if (!texture)
        return nullptr;
    if (!texture->InitTexture(1, 1, kTexFormatRGBA32, 0, imageCount))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->GetSettings().m_Aniso = 0;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    // Four bytes a texel and no mip levels: the six faces of a cube map take 24 bytes.
    std::memset(texture->GetRawImageData(), 128, 4 * imageCount);
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

Texture2D* CreateClampedTexture(int width, int height, int format, BuiltinTextureFill fill)
{
    Texture2D* texture = CreateBuiltinTexture(width, height, format, fill, false);
    // With repeat wrapping, filtering at one edge would blend in the opposite end of the curve.
    if (texture)
        texture->SetWrapMode(kTexWrapClamp);
    return texture;
}
} // namespace

Texture2D* CreateBuiltinTexture(int width, int height, int format, BuiltinTextureFill fill, bool mipmaps)
{
    Texture2D* texture = ProduceHiddenTexture<Texture2D>();
    if (!texture)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipmaps ? kTextureInitMipMap : 0, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->GetSettings().m_Aniso = 0;
    // The step between pixels comes from the format alone, so fill must write no more bytes than
    // one pixel of it has.
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    uint8_t* pixel = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
            fill(pixel, x, y, width, height);
    }
    if (mipmaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

void CreateBuiltinTextures()
{
    if (s_Created)
        return;
    s_Created = true;
    // Under the usual v * 2 - 1 decoding, 127 becomes about -0.004 and 255 becomes 1, a normal
    // pointing straight out. Alpha is 127 too, so a shader that reads x from alpha also gets
    // nearly 0.
    s_Textures[kBuiltinTextureBump] =
        CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillConstant<127, 127, 255, 127>, false);
    s_Textures[kBuiltinTextureWhite] =
        CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillConstant<255, 255, 255, 255>, false);
    s_Textures[kBuiltinTextureBlack] =
        CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillConstant<0, 0, 0, 0>, false);
    s_Textures[kBuiltinTextureRed] =
        CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillConstant<255, 0, 0, 0>, true);
    s_Textures[kBuiltinTextureGray] =
        CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillConstant<127, 127, 127, 127>, false);
    s_Textures[kBuiltinTextureGrayscaleRamp] = CreateClampedTexture(256, 2, kTexFormatRGBA32, FillRamp);
    s_HaloFalloff = CreateClampedTexture(64, 64, kTexFormatAlpha8, FillRadialFalloff);
    // The tail of the curve needs the finer steps: a value of 0.023 is about step 6 of 255 but
    // about step 1500 of 65535.
    s_Attenuation = g_GraphicsCaps.has16BitAlphaTextures
                        ? CreateClampedTexture(1024, 1, kTexFormatAlpha16, FillAttenuation16)
                        : CreateClampedTexture(1024, 1, kTexFormatAlpha8, FillAttenuation8);

    // One object sits under two indices, so code that frees this table must not destroy it twice.
    s_DefaultTextures[kTexDim2D] = s_DefaultTextures[kTexDimAny] =
        CreateBuiltinTexture(16, 16, kTexFormatRGBA32, FillConstant<128, 128, 128, 128>, false);
    if (g_GraphicsCaps.has3DTextures)
        s_DefaultTextures[kTexDim3D] = CreateNeutralTexture<Texture3D>(1);
    if (g_GraphicsCaps.hasCubeMaps)
        s_DefaultTextures[kTexDimCube] = CreateNeutralTexture<Cubemap>(6);
}

Texture2D* GetBuiltinTexture(BuiltinTextureKind kind)
{
    return kind >= 0 && kind < kBuiltinTextureKindCount ? s_Textures[kind] : nullptr;
}

Texture2D* GetWhiteTexture()
{
    return s_Textures[kBuiltinTextureWhite];
}

Texture2D* GetHaloFalloffTexture()
{
    return s_HaloFalloff;
}

Texture2D* GetAttenuationTexture()
{
    return s_Attenuation;
}

int GetBlackTextureID()
{
    return s_Textures[kBuiltinTextureBlack] ? s_Textures[kBuiltinTextureBlack]->GetTextureID() : 0;
}

int GetDefaultTextureID(int dimension)
{
    // kTexDimAny is itself a valid index, as the table has kTexDimAny + 1 slots.
    const Texture* texture = dimension >= 0 && dimension <= kTexDimAny ? s_DefaultTextures[dimension] : nullptr;
    return texture ? texture->GetTextureID() : 0;
}
