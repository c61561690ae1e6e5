#pragma once
// TerrainCollider: the height field of a TerrainData's heightmap as a static
// shape, sample (0, 0) at the Transform's position (its rotation and scale
// do not apply), with the heightmap's default physic material on every
// sample; and, while the game runs, one upright static capsule per tree
// whose prototype prefab carries a CapsuleCollider. The kit height field
// belongs to the heightmap; a change of the heights rebuilds every
// collider built on it. Built but not registered: no data makes one.
//
// The kit field's smooth-sphere flag is kept without effect (Bullet has no
// such contacts). Main thread only.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class TerrainData;

constexpr int ClassID_TerrainCollider = 154;

class TerrainCollider : public Collider
{
    DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    TerrainCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Create(const Rigidbody* ignoreRigidbody) override;
    void Cleanup() override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    void ScaleChanged() override {}

    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    // Builds the shape again when active.
    void SetTerrainData(PPtr<TerrainData> terrainData);
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    // The first shape of each tree actor.
    const std::vector<physkit::Shape*>& GetTreeShapes() const { return m_TreeShapes; }

protected:
    ~TerrainCollider() override;

private:
    void CreateTreeColliders();

    PPtr<TerrainData> m_TerrainData;
    bool m_CreateTreeColliders;
    ListNode<Object> m_HeightmapNode;
    std::vector<physkit::Shape*> m_TreeShapes;
};

// The heightmap's physics hooks over the kit's height fields; installed at
// physics start-up and left installed, as the mesh cooking hooks are.
void InstallHeightmapPhysicsHooks();
