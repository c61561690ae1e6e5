#pragma once
// Heightmap: the height samples of a terrain asset, width x height of them
// (sample (i, j), i along x and j along z, at i x height + j), each a value
// of which 32766 is the full height scale.y, placed scale.x and scale.z
// apart. Its physics side (the kit height field and the terrain colliders
// built on it) comes through a hook table the physics subsystem installs,
// so this target never links physics; without the table there is no field.
//
// Samples that cannot be indexed safely (fewer than 2 x 2, a count other
// than width x height, a scale that is not finite) make no height field and
// log an error. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class Heightmap;
class Object;
class PhysicMaterial;
class TerrainData;
// Opaque to the engine: the physics kit's height field.
struct PhysicsKitHeightField;

struct HeightmapPhysicsHooks
{
    // A kit field over the heightmap's samples; null when the kit refuses.
    PhysicsKitHeightField* (*createHeightField)(const Heightmap& heightmap) = nullptr;
    // The field takes the heightmap's samples again.
    void (*refreshHeightField)(PhysicsKitHeightField* field, const Heightmap& heightmap) = nullptr;
    void (*releaseHeightField)(PhysicsKitHeightField* field) = nullptr;
    // A terrain collider on the heightmap's list builds its shape again.
    void (*rebuildCollider)(Object& collider) = nullptr;
};

// Installed by the physics subsystem at its start-up and left installed
// after its clean-up, since heightmaps alive then still release their fields.
void SetHeightmapPhysicsHooks(const HeightmapPhysicsHooks& hooks);
const HeightmapPhysicsHooks& GetHeightmapPhysicsHooks();

// The sample value of the full height.
const float kHeightmapFullHeight = 32766.0f;

class Heightmap
{
public:
    DECLARE_SERIALIZE(Heightmap)

    explicit Heightmap(TerrainData* owner);
    // Releases the kit field; the colliders leave the list unnotified.
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    TerrainData* GetOwner() const { return m_Owner; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const Vector3f& GetScale() const { return m_Scale; }
    // ((width - 1) x scale.x, scale.y, (height - 1) x scale.z).
    Vector3f GetSize() const;
    const std::vector<int16_t>& GetHeights() const { return m_Heights; }
    // The sample (i, j); 0 outside the grid.
    int16_t GetSample(int i, int j) const;
    // Replaces the samples; heights must hold width x height of them.
    void SetHeights(int width, int height, const std::vector<int16_t>& heights, const Vector3f& scale);

    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material) { m_DefaultPhysicMaterial = material; }

    // The longer side of the grid when the samples stored fill it, else 0.
    int GetHeldSide() const;
    // Whether the samples can be handed to physics; logs why not.
    bool CheckSamples() const;
    // The kit field, created first when missing; null without physics or
    // with samples that fail CheckSamples.
    PhysicsKitHeightField* GetHeightField();
    // After a change of the samples: the field takes them (made when
    // missing) and every collider on the list builds its shape again.
    void UpdateHeightField();
    // Colliders built on this heightmap, newest first.
    void AddCollider(ListNode<Object>& node) { m_Colliders.push_front(node); }
    List<Object>& GetColliders() { return m_Colliders; }

private:
    TerrainData* m_Owner;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    List<Object> m_Colliders;
    PhysicsKitHeightField* m_HeightField;
    int m_Width;
    int m_Height;
    int m_Levels;
    Vector3f m_Scale;
};
