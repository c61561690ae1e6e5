/*
 * Keeps a volume in the 2D texture's buffer, one image per slice: InitTexture passes the depth on
 * as the image count, and UploadTexture later hands m_ImageCount to the device as the depth.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

Texture3D::Texture3D(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode)
{
}

Texture3D::~Texture3D() = default;

// The stored form is the 2D texture's, under this class's name.
template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

bool Texture3D::InitTexture(int width, int height, int format, int flags, int depth)
{
    // The leading :: is needed because the inherited IsPowerOfTwo() member hides the global
    // function. A 64 x 64 x 6 request stops here, before the base call, so the current buffer
    // stays.
    if (!::IsPowerOfTwo(width) || !::IsPowerOfTwo(height) || !::IsPowerOfTwo(depth))
    {
        TextureError("Texture has non-power of two size");
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

void Texture3D::UploadTexture(bool dontReuseTextures)
{
    if (g_GfxDevice == nullptr)
        return;
    if (m_ImageData == nullptr)
    {
        TextureError("No Texture memory available to upload");
        return;
    }
    // Depth counts towards the chain length too, not just width and height.
    const int mipCount = m_MipMap ? CalculateMipMapCount(GetGLWidth(), GetGLHeight(), m_ImageCount) : 1;
    g_GfxDevice->UploadTexture3D(m_TexID, m_ImageData, GetGLWidth(), GetGLHeight(), m_ImageCount, m_TextureFormat,
                                 mipCount);
    Texture2D::ApplySettings();
    m_Uploaded = true;
}
