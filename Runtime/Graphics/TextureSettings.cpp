/*
 * Keeps a texture's sampling values as set and combines them with the process-wide anisotropy
 * range only when Apply pushes them to the device, so a changed range reaches a texture at its
 * next Apply.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

int gUserMinAniso = 1;
int gUserMaxAniso = 16;

void TextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = kTexWrapRepeat;
}

void TextureSettings::CheckConsistency()
{
    // Anisotropy is not clamped here; GetEffectiveAniso bounds it on use.
    m_FilterMode = std::clamp(m_FilterMode, int(kTexFilterNearest), int(kTexFilterTrilinear));
    m_WrapMode = std::clamp(m_WrapMode, int(kTexWrapRepeat), int(kTexWrapClamp));
}

int TextureSettings::GetEffectiveAniso() const
{
    // Tested before the range, so the user's minimum can't raise these: with limits 2 to 8, 0
    // gives 1, while 1 gives 2 and 16 gives 8.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void TextureSettings::Apply(int textureName, int dimension, bool hasMipMap) const
{
    if (g_GfxDevice == nullptr || !g_GfxDevice->IsTexture(textureName))
        return;
    g_GfxDevice->SetTextureParams(textureName, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), hasMipMap);
}

void TextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum <= 0)
        AssertString("gUserMinAniso < 1");
    if (maximum > 16)
        AssertString("gUserMaxAniso > 16");
}
