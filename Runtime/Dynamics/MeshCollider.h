#pragma once
// MeshCollider: a collider over a mesh's triangles. For now it only keeps
// its three settings and builds no shape; the class is not registered, so
// neither level data nor scripts can make one.

#include "Runtime/Dynamics/Collider.h"

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Create(const Rigidbody*) override {}
    void ScaleChanged() override {}

    PPtr<Object> GetSharedMesh() const { return m_Mesh; }
    // By the mesh's instance ID (0 for none).
    void SetSharedMesh(int meshInstanceID);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);

protected:
    ~MeshCollider() override = default;

private:
    PPtr<Object> m_Mesh;
    bool m_Convex;
    bool m_SmoothSphereCollisions;
};
