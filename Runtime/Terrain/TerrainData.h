#pragma once
// TerrainData: the terrain asset - a heightmap, a splat database (ground
// textures and their weights), a detail database (grass and small objects)
// and a tree database. Built with its stored form but left out of the class
// registry: no data makes one; the terrain collider reads its heightmap and
// trees. Game objects in its users set hear "OnTerrainChanged".

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <memory>
#include <set>

constexpr int ClassID_TerrainData = 156;

// The flags "OnTerrainChanged" carries.
enum TerrainChangedFlags
{
    kTerrainChangedTreeInstances = 8,
    kTerrainChangedWillBeDestroyed = 256,
};

class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    TerrainData(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    std::set<PPtr<GameObject>>& GetUsers() { return m_Users; }

    // "OnTerrainChanged" with the flags to every user that still resolves.
    void NotifyUsers(int flags);

protected:
    ~TerrainData() override;

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<PPtr<GameObject>> m_Users;
    // The allowance of the stored file this was read from, until its load
    // steps have taken what they copy from it.
    std::shared_ptr<LoadAllowance> m_Load;
};
