#pragma once
// SplatDatabase: the ground textures of a terrain asset (splats, each tiled
// over the terrain) and the alpha maps that weigh them: splat s is channel
// s mod 4 of alpha texture s div 4. From them it blends the base map, one
// low-resolution colour texture standing for the textured ground, in 16.16
// fixed point at a mip level of each splat that matches the base map's
// texel size. It owns the base map; alpha textures are assets it refers to
// (it creates the missing ones).

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdint>
#include <vector>

class ImageReference;
class LoadAllowance;
class TerrainData;
class Texture2D;

struct SplatPrototype
{
    DECLARE_SERIALIZE(SplatPrototype)

    PPtr<Texture2D> texture;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);
};

class SplatDatabase
{
public:
    DECLARE_SERIALIZE(SplatDatabase)

    explicit SplatDatabase(TerrainData* owner);
    // Destroys the base map; alpha textures stay.
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    std::vector<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    std::vector<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetAlphamapResolution(int resolution) { m_AlphamapResolution = resolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetBaseMapResolution(int resolution) { m_BaseMapResolution = resolution; }
    Texture2D* GetBaseMap() const { return m_BaseMap; }
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    // Alpha textures the splats need: ceil(splats / 4).
    int GetAlphaTextureCount() const { return int((m_Splats.size() + 3) / 4); }

    // The main-thread load step: after a main-thread load, creates missing
    // alpha textures (splat 0 at full weight) and marks the base map dirty.
    void EnsureAlphaTextures(int loadMode);
    // Blends the base map; apply registers and uploads it (main thread).
    void RebuildBaseMap(bool apply);
    bool RebuildBaseMapIfDirty();
    void ApplyBaseMap();
    // A new alpha texture of the alpha map resolution filled with color.
    Texture2D* CreateAlphaTexture(const ColorRGBAf& color);
    // Every splat's weight at every alpha texel, splat by splat within a
    // texel: splats x resolution² bytes (none for a resolution outside 1-10000).
    void ReadAlphaWeights(std::vector<uint8_t>& out) const;
    // After a read from a stored file: the bytes of the maps the load steps
    // will make with nothing stored behind them (a base map finer than the
    // heightmap, missing alpha maps) come from the load's allowance. When they
    // do not fit the terrain makes none (the load logs it once).
    void TakeMapsFromLoad(LoadAllowance& load);
    // The bytes TakeMapsFromLoad asks for.
    size_t GetUnbackedMapBytes() const;

private:
    // Resolutions outside 1-10000, or larger than the stored data backs,
    // refuse the rebuild and the created textures.
    bool CheckResolutions() const;
    // Alpha textures the load step will create: one for the first missing
    // map, one shared by every other.
    int CountAlphaTexturesToCreate() const;
    bool HasAlphaTextureOfResolution() const;
    // Alpha texture index's RGBA32 pixels; false (logged) when it does not
    // resolve or is not of the alpha map resolution.
    bool ReadAlphaPixels(size_t index, std::vector<uint8_t>& pixels) const;
    // Adds the weighted splats of one alpha texture to the base map.
    void BlendAlphaGroup(size_t alphaIndex, ImageReference& image) const;

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap;
    TerrainData* m_Owner;
    int m_AlphamapResolution;
    int m_BaseMapResolution;
    bool m_BaseMapDirty;
    // False when the load this was read from had no allowance left for its maps.
    bool m_MapsAllowed;
};

// Every pixel of the texture's writable image becomes color, mipmaps rebuilt
// and uploaded.
void FillTextureWithColor(Texture2D& texture, const ColorRGBAf& color);
