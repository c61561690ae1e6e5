/*
 * Narrows the 2D texture to six square faces: it checks the shape, fixes the image count and
 * uploads through the device's cube map call, while storage, serialization and settings stay with
 * Texture2D.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

Cubemap::Cubemap(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode)
{
}

Cubemap::~Cubemap() = default;

// The stored form is the 2D texture's, under this class's name.
template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

bool Cubemap::InitTexture(int width, int height, int format, int flags, int)
{
    if (!::IsPowerOfTwo(width) || !::IsPowerOfTwo(height))
    {
        TextureError("Texture has non-power of two size");
        return false;
    }
    if (width != height)
    {
        TextureError("Cubemap faces must be square");
        return false;
    }
    // The caller's image count is ignored, since UploadTexture expects exactly six images.
    return Texture2D::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadTexture(bool dontReuseTextures)
{
    if (!g_GraphicsCaps.hasCubeMaps || g_GfxDevice == nullptr)
        return;
    if (m_ImageData == nullptr)
    {
        TextureError("No Texture memory available to upload");
        return;
    }
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
        TextureError("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
    g_GfxDevice->UploadTextureCube(m_TexID, m_ImageData, m_CompleteImageSize, GetGLWidth(), m_TextureFormat,
                                   CountGLMipmaps());
    // Replaces whatever wrap mode the texture carried, and does so before ApplySettings runs. With
    // repeat wrapping, filtering at a face's edge could blend in that face's opposite side.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    Texture2D::ApplySettings();
    m_Uploaded = true;
}
