#pragma once
// The per-texture sampling settings (filter, anisotropy, mip bias, wrap) and
// the process-wide anisotropy range that the user's quality setting allows.

#include "Runtime/Serialize/SerializeTraits.h"

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// The anisotropy range of the quality setting: starts at 1 to 16.
extern int gUserMinAniso;
extern int gUserMaxAniso;

struct TextureSettings
{
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int m_FilterMode; // TextureFilterMode
    int m_Aniso;
    float m_MipBias;
    int m_WrapMode; // TextureWrapMode

    TextureSettings() { Reset(); }
    void Reset();
    // Clamps the filter and wrap modes into their ranges.
    void CheckConsistency();
    // The anisotropy the device gets: 1 for point filtering or anisotropy 0,
    // else the texture's value pulled into the user's range.
    int GetEffectiveAniso() const;
    // Pushes filter, wrap and anisotropy to the device's texture of that
    // name; nothing when the device has no such texture. The mip bias goes
    // to the draw through the texture's users, not here.
    void Apply(int textureName, int dimension, bool hasMipMap) const;

    // Stores both; a minimum below 1 or a maximum above 16 is reported.
    static void SetAnisoLimits(int minimum, int maximum);
};

template <class TransferFunction> void TextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(m_FilterMode, "m_FilterMode", kIntTypeName);
    transfer.TransferWithTypeName(m_Aniso, "m_Aniso", kIntTypeName);
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.TransferWithTypeName(m_WrapMode, "m_WrapMode", kIntTypeName);
}
