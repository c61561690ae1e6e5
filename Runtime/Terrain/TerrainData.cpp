#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"

#include <type_traits>

TerrainData::TerrainData(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_SplatDatabase(this), m_TreeDatabase(this),
      m_DetailDatabase(this, &m_TreeDatabase), m_Heightmap(this)
{
}

// The members go in reverse order: heightmap (and its kit field), detail,
// tree and splat databases.
TerrainData::~TerrainData()
{
    NotifyUsers(kTerrainChangedWillBeDestroyed);
    m_Users.clear();
}

template <class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_SplatDatabase);
    TRANSFER(m_DetailDatabase);
    TRANSFER(m_Heightmap);
    // Read from a stored file: the maps no stored byte backs come out of the
    // file's allowance, so a file of many terrains cannot multiply them.
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
    {
        if (transfer.GetLoadAllowance() != nullptr)
            m_SplatDatabase.TakeMapsFromLoad(*transfer.GetLoadAllowance());
        m_Load = transfer.ShareLoadAllowance();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

void TerrainData::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_SplatDatabase.RebuildBaseMap(false);
    m_DetailDatabase.SetDirty();
    m_DetailDatabase.PackPreloadedAtlas(m_Load.get());
}

void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool threadedStepRan = (mode & 2) != 0;
    m_SplatDatabase.EnsureAlphaTextures(mode);
    m_DetailDatabase.SetDirty();
    if (threadedStepRan)
        m_DetailDatabase.BuildAtlasIfDirty(m_Load.get());
    m_TreeDatabase.RebuildRenderPrototypes(m_Load.get());
    // Later rebuilds are a script's, not the stored file's.
    m_Load.reset();
    NotifyUsers(kTerrainChangedTreeInstances);
    m_Heightmap.UpdateHeightField();
    if (threadedStepRan)
        m_SplatDatabase.ApplyBaseMap();
    else
        m_SplatDatabase.RebuildBaseMapIfDirty();
}

void TerrainData::NotifyUsers(int flags)
{
    // A receiver may change the set.
    const std::vector<PPtr<GameObject>> users(m_Users.begin(), m_Users.end());
    for (const PPtr<GameObject>& user : users)
    {
        GameObject* gameObject = user.Resolve();
        if (gameObject != nullptr)
            gameObject->SendMessage(kOnTerrainChanged, flags, kMessageDataInt);
    }
}
