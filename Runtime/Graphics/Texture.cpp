/*
 * Carries what the texture kinds share: sampling settings pushed to the device when they change,
 * links to the users that must hear of a change, and two process-wide limits. Setting a limit can
 * reach back into textures that already exist, so the setters return early when the value stays
 * the same.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageDecoding.h"

#include <algorithm>
#include <vector>

namespace
{
int s_MasterTextureLimit = 0;
int s_AnisoMode = kAnisoPerTexture;
} // namespace

// Without a graphics device the texture name stays 0.
Texture::Texture(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_TexID(g_GfxDevice ? g_GfxDevice->CreateTextureID() : 0), m_LightmapFormat(0),
      m_UVScaleX(1.0f), m_UVScaleY(1.0f), m_TexelSizeX(1.0f), m_TexelSizeY(1.0f)
{
}

Texture::~Texture()
{
    // The users outlive the texture; they only lose the link.
    m_TextureUsers.clear();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

void Texture::UploadQuestionMark(int textureName, bool mipmapped, bool anew)
{
    // The level count follows the sampler, since a mipmapped one needs a full chain to show
    // anything. The last argument skips no levels, so the master texture limit does not shrink the
    // mark.
    g_GfxDevice->UploadTexture2D(textureName, GetDimension(), GetQuestionMarkPixels(), kQuestionMarkSide,
                                 kQuestionMarkSide, kTexFormatRGB24, mipmapped ? kQuestionMarkLevels : 1, anew, 0);
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::NotifyMipBiasChanged()
{
    for (ListNode<TextureUser>& node : m_TextureUsers)
        node->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (ListNode<TextureUser>& node : m_TextureUsers)
        node->SetUVScale(m_UVScaleX, m_UVScaleY);
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before the reloads, because uploads read it through GetMasterTextureLimit.
    s_MasterTextureLimit = limit;
    if (!reloadTextures)
        return;
    std::vector<int> instanceIDs;
    Object::FindInstanceIDsOfType(ClassID(Texture), &instanceIDs);
    if (PersistentObjectProvider* provider = GetPersistentObjectProvider())
        provider->FindStoredInstanceIDsOfType(ClassID(Texture), instanceIDs);
    // A texture can be both loaded and stored in a file, so both searches may report it; without
    // duplicates it is uploaded once.
    std::sort(instanceIDs.begin(), instanceIDs.end());
    instanceIDs.erase(std::unique(instanceIDs.begin(), instanceIDs.end()), instanceIDs.end());
    for (int instanceID : instanceIDs)
    {
        if (Texture* texture = dynamic_instanceID_cast<Texture>(instanceID))
            texture->ReloadToGfxDevice();
    }
}

int Texture::GetAnisoLimit()
{
    return s_AnisoMode;
}

void Texture::SetAnisoLimit(int mode)
{
    if (mode == s_AnisoMode)
        return;
    s_AnisoMode = mode;
    // The range has to be set before the loop below re-applies the settings. An unknown mode is
    // treated as per-texture.
    if (mode == kAnisoDisabled)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == kAnisoForceEnabled)
        TextureSettings::SetAnisoLimits(9, 16);
    else
        TextureSettings::SetAnisoLimits(1, 16);
    std::vector<Object*> textures;
    Object::FindObjectsOfType(ClassID(Texture), &textures);
    // The search asked for Texture, so the unchecked cast holds.
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}
