#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Convex(false), m_SmoothSphereCollisions(false)
{
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

// No shape is built yet, so a setting only needs storing.
void MeshCollider::SetSharedMesh(int meshInstanceID)
{
    m_Mesh = PPtr<Object>::FromInstanceID(meshInstanceID);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
}
