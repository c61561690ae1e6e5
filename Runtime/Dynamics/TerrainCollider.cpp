/*
 * Turns a terrain's heightmap into a heightfield shape and, while the world is playing, gives
 * trees whose prefab has a capsule an actor of their own. The kit field is held by the Heightmap,
 * which creates, refreshes and releases it through the hooks installed here; the collider only
 * borrows it. A collider with a shape is listed with its heightmap, which can then ask for a
 * rebuild. Create starts with Cleanup, so it can be repeated.
 */
#include "Runtime/Dynamics/TerrainCollider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{

// Lower limit for the radius and height of tree capsules, so that a tree scaled to zero still has
// positive sizes.
const float kTreeEpsilon = 0.00001f;

// The seam's opaque field is the kit's own.
physkit::HeightField* KitField(PhysicsKitHeightField* field)
{
    return reinterpret_cast<physkit::HeightField*>(field);
}

// The kit index of the heightmap's default material, 0 without one.
int DefaultMaterialIndex(const Heightmap& heightmap)
{
    const PhysicMaterial* material = heightmap.GetDefaultPhysicMaterial().Resolve();
    return material != nullptr ? std::max(0, material->GetMaterialIndex()) : 0;
}

// Every sample carries the material's low 7 bits (index 0 with the
// tessellation flag); the high bits go to the shape.
std::vector<physkit::HeightFieldSample> KitSamples(const Heightmap& heightmap)
{
    // Material index 200 is split in two: the samples carry 72, and Create gives the remaining 128
    // to the shape. Both sides must use the same mask.
    const uint8_t material = uint8_t(DefaultMaterialIndex(heightmap) & physkit::kHeightFieldMaterialMask);
    const std::vector<int16_t>& heights = heightmap.GetHeights();
    std::vector<physkit::HeightFieldSample> samples(heights.size());
    for (size_t i = 0; i < heights.size(); ++i)
        samples[i] = physkit::HeightFieldSample{heights[i], uint8_t(material | physkit::kHeightFieldTessellationFlag),
                                                material};
    return samples;
}

// The description points into samples without copying them, so the caller must keep the vector
// alive until the kit has read it. Rows follow the heightmap's width, matching Create, where the
// row scale is the x scale and the column scale the z scale.
physkit::HeightFieldDesc KitDesc(const Heightmap& heightmap, const std::vector<physkit::HeightFieldSample>& samples)
{
    physkit::HeightFieldDesc desc;
    desc.rows = uint32_t(heightmap.GetWidth());
    desc.columns = uint32_t(heightmap.GetHeight());
    desc.format = physkit::kHeightFieldS16TM;
    desc.sampleStride = sizeof(physkit::HeightFieldSample);
    desc.samples = samples.data();
    desc.convexEdgeThreshold = 4.0f;
    return desc;
}

PhysicsKitHeightField* CreateField(const Heightmap& heightmap)
{
    const std::vector<physkit::HeightFieldSample> samples = KitSamples(heightmap);
    return reinterpret_cast<PhysicsKitHeightField*>(physkit::CreateHeightField(KitDesc(heightmap, samples)));
}

void RefreshField(PhysicsKitHeightField* field, const Heightmap& heightmap)
{
    const std::vector<physkit::HeightFieldSample> samples = KitSamples(heightmap);
    // The existing field is refilled in place, so the pointer that the heightmap holds stays the
    // same.
    KitField(field)->LoadFromDesc(KitDesc(heightmap, samples));
}

void ReleaseField(PhysicsKitHeightField* field)
{
    physkit::ReleaseHeightField(KitField(field));
}

// Create takes the collider's node out of the heightmap's list and may add it again, so code that
// walks the list while calling this must allow for the list changing.
void RebuildCollider(Object& collider)
{
    static_cast<TerrainCollider&>(collider).Create(nullptr);
}

} // namespace

void InstallHeightmapPhysicsHooks()
{
    HeightmapPhysicsHooks hooks;
    hooks.createHeightField = &CreateField;
    hooks.refreshHeightField = &RefreshField;
    hooks.releaseHeightField = &ReleaseField;
    hooks.rebuildCollider = &RebuildCollider;
    SetHeightmapPhysicsHooks(hooks);
}

TerrainCollider::TerrainCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_CreateTreeColliders(true), m_HeightmapNode(this)
{
}

TerrainCollider::~TerrainCollider()
{
    // This has to run here: once the base destructor is reached, a virtual call no longer finds
    // this class's Cleanup, and the tree actors would stay behind.
    Cleanup();
}

template <class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    TRANSFER(m_TerrainData);
    TRANSFER(m_CreateTreeColliders);
}

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

void TerrainCollider::SetTerrainData(PPtr<TerrainData> terrainData)
{
    m_TerrainData = terrainData;
    if (IsActive())
        Create(nullptr);
}

void TerrainCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    TerrainData* terrainData = m_TerrainData.Resolve();
    if (terrainData == nullptr)
        return;
    Heightmap& heightmap = terrainData->GetHeightmap();
    physkit::HeightField* field = KitField(heightmap.GetHeightField());
    // Cleanup has already run, so without a field the collider is left with no shape, no trees and
    // no place in the heightmap's list.
    if (field == nullptr)
        return;
    // With a y scale of 600, a sample of 16383 lies at 16383 * 600 / 32766 = 300.
    const Vector3f& scale = heightmap.GetScale();
    const int material = DefaultMaterialIndex(heightmap);
    physkit::ShapeDesc desc;
    desc.type = physkit::kShapeHeightField;
    desc.heightField = field;
    // 32766, not 32767: that sample value is the top of the terrain.
    desc.heightScale = scale.y / kHeightmapFullHeight;
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    desc.materialIndexHighBits = material & ~int(physkit::kHeightFieldMaterialMask);
    desc.holeMaterial = 1;
    desc.meshFlags = physkit::kMeshSmoothSphereCollisions;
    FinalizeCreate(desc, true, ignoreRigidbody);
    if (m_Shape == nullptr)
        return;
    heightmap.AddCollider(m_HeightmapNode);
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTreeColliders();
}

void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    physkit::Scene* scene = GetPhysicsScene();
    // Each tree shape sits alone on its own actor, so releasing that actor removes the shape with
    // it.
    for (physkit::Shape* shape : m_TreeShapes)
        if (scene != nullptr)
            scene->ReleaseActor(&shape->GetActor());
    m_TreeShapes.clear();
    m_HeightmapNode.RemoveFromList();
}

void TerrainCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    // Only the position is taken over; the Transform's rotation and scale are not read, so turning
    // the game object does not turn the terrain.
    physkit::Pose pose;
    pose.position = GetTransform().GetPosition();
    m_Shape->SetGlobalPose(pose);
}

void TerrainCollider::TransformChanged(int mask)
{
    // The base class reacts first, and the position-only pose is set last so that it is the one
    // that stays.
    Collider::TransformChanged(mask);
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

void TerrainCollider::CreateTreeColliders()
{
    physkit::Scene* scene = GetPhysicsScene();
    TerrainData* terrainData = m_TerrainData.Resolve();
    if (scene == nullptr || terrainData == nullptr)
        return;
    TreeDatabase& trees = terrainData->GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetTreePrototypes();
    const Vector3f position = GetTransform().GetPosition();
    const Vector3f size = terrainData->GetHeightmap().GetSize();

    // One capsule and one actor description serve all trees. The actor description points at the
    // capsule, so changes made in the loop reach the next CreateActor; whatever differs between
    // trees must be set anew on each pass.
    physkit::ShapeDesc capsule;
    capsule.type = physkit::kShapeCapsule;
    capsule.capsuleFlags = 0;
    capsule.materialIndex = GetMaterialIndex();
    capsule.userData = this;
    const physkit::ShapeDesc* shapes[] = {&capsule};
    physkit::ActorDesc actor;
    actor.group = ActorGroupForMessages(GetGameObject()->GetSupportedMessages());
    actor.shapes = shapes;
    actor.shapeCount = 1;

    for (const TreeInstance& tree : trees.GetInstances())
    {
        // The sign is tested before the cast, which would turn a negative index into a huge one. A
        // bad index costs only that tree.
        if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
        {
            ErrorString("Prototype for tree missing.");
            continue;
        }
        GameObject* prefab = prototypes[tree.index].prefab.Resolve();
        CapsuleCollider* prefabCapsule = prefab != nullptr ? prefab->QueryComponent<CapsuleCollider>() : nullptr;
        if (prefabCapsule == nullptr)
            continue;
        const float w = tree.widthScale;
        const float h = tree.heightScale;
        // The kit height leaves out the round caps: radius 0.5, height 3, width scale 1 and height
        // scale 2 give 6 - 1 = 5. If the caps are taller than the whole tree, the difference is
        // negative and the lower limit applies, leaving almost a sphere.
        const float r = std::fabs(w) * prefabCapsule->GetRadius();
        capsule.radius = std::max(kTreeEpsilon, r);
        capsule.height = std::max(kTreeEpsilon,
                                  std::max(kTreeEpsilon, std::fabs(prefabCapsule->GetHeight() * h)) - 2.0f * r);
        // The shape's group comes from the prefab's layer, while the actor's group comes from the
        // terrain's own game object.
        capsule.group = prefab->GetLayer();
        const Vector3f& center = prefabCapsule->GetCenter();
        // Tree positions are fractions of the terrain size: with the terrain at x = 100 and 500
        // wide, a tree at 0.5 stands at 350. The capsule's centre offset is then added, scaled by
        // width sideways and by height upwards.
        actor.globalPose.position = Vector3f(position.x + size.x * tree.position.x + w * center.x,
                                             position.y + size.y * tree.position.y + h * center.y,
                                             position.z + size.z * tree.position.z + w * center.z);
        // A tree the kit refuses (it reports why) is skipped.
        physkit::Actor* made = scene->CreateActor(actor);
        if (made != nullptr && made->GetShapeCount() > 0)
            m_TreeShapes.push_back(made->GetShape(0));
    }
}
