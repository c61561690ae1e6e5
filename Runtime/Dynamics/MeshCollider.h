#pragma once
// MeshCollider: a collision shape made from a Mesh, either its triangles or
// its convex hull, cooked by the physics kit. Cooking is costly, so an
// unscaled collider uses the cooked mesh the Mesh keeps and shares; a
// collider under a scaled Transform, or on a mesh whose shared cooked data
// are stale (edited after cooking), uses a copy with the scale baked in,
// shared by every collider under the same scale (Mesh::GetScaledCollisionMesh)
// and released with the last of their shapes. A collider read from a stored
// file pays a new copy from the file's allowance while it wakes.
//
// While it has a shape the collider is in its Mesh's user list; the mesh's
// destruction ("OnDidModifyMeshDelete") leaves it without a shape. No mesh,
// an empty one or a failed cooking: silently no shape.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>

class LoadAllowance;
class Mesh;
class ScaledCollisionMesh;

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void Cleanup() override;
    // Re-attaches the shape after a parent change, keeping its kit mesh.
    void ReCreate() override;
    void TransformChanged(int mask) override;
    // Cooks again at the new scale (or returns to the shared mesh).
    void ScaleChanged() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // By the mesh's instance ID (0 for none); nothing when it is the mesh
    // the current shape was built from.
    void SetSharedMesh(int meshInstanceID);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);
    // The shape uses the Mesh's shared cooked mesh rather than its own copy.
    bool UsesSharedMesh() const { return m_UsesSharedMesh; }

protected:
    ~MeshCollider() override;

private:
    // The shape over a cooked mesh (convex or triangles as m_Convex says).
    void CreateShapeFromKitMesh(void* kitMesh, const Rigidbody* ignoreRigidbody);
    // The cooked mesh of the current shape (null without one).
    void* GetShapeKitMesh() const;
    void MeshDeleted() { Cleanup(); }

    PPtr<Mesh> m_Mesh;
    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_UsesSharedMesh;
    // The scaled copy the shape uses (null with the shared mesh or no shape).
    std::shared_ptr<ScaledCollisionMesh> m_ScaledMesh;
    // The allowance of the stored file read into this collider, until it wakes.
    std::shared_ptr<LoadAllowance> m_Load;
    // The mesh the current kit data were built from (0: none).
    int m_BuiltFromMesh;
    ListNode<Object> m_MeshUserNode;
};
