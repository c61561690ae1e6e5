#pragma once
// DetailDatabase: the detail layers of a terrain asset (grass and small
// objects). Each prototype is a billboard (a textured quad) or a small mesh
// from a prefab; the database turns them into ready geometry whose texture
// coordinates point into one atlas it packs for all of them. Its record
// also carries the tree database's two lists. Patches, random rotations and
// the waving-grass settings are stored only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdint>
#include <vector>

class LoadAllowance;
class TerrainData;
class Texture2D;
class TreeDatabase;

struct DetailPatch
{
    DECLARE_SERIALIZE(DetailPatch)

    AABB bounds;
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;
};

struct DetailPrototype
{
    DECLARE_SERIALIZE(DetailPrototype)

    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int renderMode = 2;
    int usePrototypeMesh = 0;
    // Built geometry, not stored.
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;
};

class DetailDatabase
{
public:
    DECLARE_SERIALIZE(DetailDatabase)

    DetailDatabase(TerrainData* owner, TreeDatabase* treeDatabase);
    // Destroys the atlas; prototype textures and prefabs stay.
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    std::vector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    Texture2D* GetAtlas() const { return m_Atlas; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty() { m_Dirty = true; }

    // The load steps take the atlas and the mesh prototypes' geometry from
    // load when it is given (TerrainCopies.h); past it, the atlas is not
    // packed and the prototypes it would hold are emptied.
    // Loading thread: packs the preloaded textures into an atlas not yet
    // registered.
    void PackPreloadedAtlas(LoadAllowance* load = nullptr);
    // Per prototype its texture (null when it has none), its geometry built
    // or, when it fails a check or the load has no room for it, emptied.
    void ExtractPrototypeGeometry(std::vector<Texture2D*>& outTextures, LoadAllowance* load = nullptr);
    void BuildPrototypeAtlas(LoadAllowance* load = nullptr);
    void BuildAtlasIfDirty(LoadAllowance* load = nullptr);
    static void ClearPrototypeGeometry(DetailPrototype& prototype);

private:
    void RemapUVs(const std::vector<Rectf>& rectangles);

    bool m_Dirty;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    TerrainData* m_Owner;
    TreeDatabase* m_TreeDatabase;
    int m_PatchCount;
    int m_PatchSamples;
    std::vector<Vector3f> m_RandomRotations;
    Texture2D* m_Atlas;
    ColorRGBAf m_WavingGrassTint;
    float m_WavingGrassStrength;
    float m_WavingGrassAmount;
    float m_WavingGrassSpeed;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    std::vector<Rectf> m_AtlasRectangles;
};
