#pragma once
// LightmapSettings: the scene's lightmaps. A renderer's lightmap index (a
// byte, 255 for none) selects one entry; the render loop asks for the
// entry's two device texture names, 0 where a reference does not resolve.
// An additive level load appends its lightmaps after the ones present.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

class Texture2D;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightmapTextureIDs
{
    int lightmap = 0;
    int indirect = 0;
};

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    // A renderer's index is a byte and 255 means none.
    static const int kMaxLightmaps = 254;

    LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Rebuilds the lookup table.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // (0, 0) for an index past the entries.
    LightmapTextureIDs GetLightmapTextures(int index) const;
    // Keeps at most 254 entries filled (logging what it drops); the list
    // still grows by all of them, the ones past the limit empty.
    void AppendLightmaps(const std::vector<LightmapData>& entries);

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& entries);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

private:
    void RebuildTextureIDs();

    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode;
    bool m_UseDualLightmapsInForward;
    std::vector<LightmapTextureIDs> m_TextureIDs;
};

// The loaded level's lightmap settings (manager 20), or null.
LightmapSettings* GetLightmapSettingsPtr();

// An additive level load: shifts the lightmap index of every loaded renderer
// by the current entry count, then appends the loaded settings' entries to
// the current ones. Nothing without current settings.
void MergeAdditiveLightmaps(Object& loadedSettings, const int* loadedObjects, int count);
