/*
 * Builds a collision shape from a Mesh and rebuilds it when the mesh, the settings or the scale
 * change. Create is the center: it clears the old shape, picks the mesh's shared cooked data or a
 * scaled copy, enters the mesh's user list and passes the kit mesh to CreateShapeFromKitMesh.
 * AwakeFromLoad compares freshly read settings with an existing shape and reaches Create through
 * the setters, while ReCreate makes a new shape over the same kit mesh. A scaled copy has to
 * outlive the shape that uses it.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"

#include <type_traits>

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_SmoothSphereCollisions(false), m_Convex(false), m_UsesSharedMesh(false),
      m_BuiltFromMesh(0), m_MeshUserNode(this)
{
}

MeshCollider::~MeshCollider()
{
    // A virtual call in a destructor stays at this class, so an override further down would not
    // run.
    Cleanup();
}

void MeshCollider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(MeshCollider, kOnDidModifyMeshDelete, MeshDeleted);
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    // Read from a stored file: a scaled copy it cooks while waking is paid
    // from the file's allowance, so a file of many colliders cannot multiply
    // one large mesh.
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        m_Load = transfer.ShareLoadAllowance();
}

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

// A new collider takes the mesh its game object shows.
void MeshCollider::Reset()
{
    Super::Reset();
    GameObject* gameObject = GetGameObject();
    MeshFilter* filter = gameObject != nullptr ? gameObject->QueryComponent<MeshFilter>() : nullptr;
    // A mesh reference that is already set is kept; only ID 0 takes the filter's mesh.
    if (filter != nullptr && m_Mesh.GetInstanceID() == 0)
    {
        m_Mesh = filter->GetSharedMesh();
        if (m_Mesh.GetInstanceID() != 0 && IsActive())
            Create(nullptr);
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // The read has already overwritten the fields, so the shape itself has to tell what it was
        // built with. A rebuild here takes in all the new fields, mesh included, and normally
        // leaves the later checks nothing to do.
        if (m_Convex != (m_Shape->GetType() == physkit::kShapeConvex))
            SetConvex(m_Convex);
        // The rebuild above may have ended without a shape, hence the second null test.
        if (m_Shape != nullptr &&
            m_SmoothSphereCollisions != ((m_Shape->GetMeshFlags() & physkit::kMeshSmoothSphereCollisions) != 0))
            SetSmoothSphereCollisions(m_SmoothSphereCollisions);
        SetSharedMesh(m_Mesh.GetInstanceID());
    }
    Super::AwakeFromLoad(mode);
    // Later cookings are a script's, not the stored file's.
    m_Load.reset();
}

// ---- Settings --------------------------------------------------------------------------------------------

void MeshCollider::SetSharedMesh(int meshInstanceID)
{
    if (meshInstanceID == m_BuiltFromMesh)
        return;
    m_Mesh = PPtr<Mesh>::FromInstanceID(meshInstanceID);
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    // Without a shape the flag just waits for the next Create.
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}

// ---- Shape ----------------------------------------------------------------------------------------------

void MeshCollider::Create(const Rigidbody* ignoreRigidbody)
{
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh == nullptr)
    {
        m_BuiltFromMesh = 0;
        return;
    }
    m_BuiltFromMesh = mesh->GetInstanceID();
    // Fewer than three indices make no triangle.
    if (mesh->GetCollisionTriangles().size() < 3 || mesh->GetVertexCount() == 0)
        return;

    Matrix4x4f scale;
    const int transformType = GetTransform().CalculateScaleMatrix(scale);
    void* kitMesh = nullptr;
    if ((transformType & (UniformScale | NonUniformScale)) != 0 || mesh->GetCollisionMeshDirty())
    {
        m_UsesSharedMesh = false;
        // m_Load is set by a read from a stored file and dropped at the end of AwakeFromLoad, so
        // later calls pass null here.
        m_ScaledMesh = mesh->GetScaledCollisionMesh(m_Convex, scale, transformType, m_Load.get(), this);
        kitMesh = m_ScaledMesh != nullptr ? m_ScaledMesh->GetKitMesh() : nullptr;
    }
    else
    {
        m_UsesSharedMesh = true;
        kitMesh = m_Convex ? mesh->GetCookedConvexMesh() : mesh->GetCookedTriangleMesh();
    }
    if (kitMesh == nullptr)
        return;
    // Entered only once a kit mesh exists, so the returns above leave no user entry behind.
    mesh->AddObjectUser(m_MeshUserNode);
    CreateShapeFromKitMesh(kitMesh, ignoreRigidbody);
    // A refused shape must not keep an own kit mesh or the user entry.
    if (m_Shape == nullptr)
    {
        m_MeshUserNode.RemoveFromList();
        m_ScaledMesh.reset();
    }
}

void MeshCollider::CreateShapeFromKitMesh(void* kitMesh, const Rigidbody* ignoreRigidbody)
{
    physkit::ShapeDesc desc;
    desc.meshFlags = m_SmoothSphereCollisions ? uint32_t(physkit::kMeshSmoothSphereCollisions) : 0u;
    // The casts rely on m_Convex naming the kind that kitMesh really is: Create picks the mesh by
    // the same flag, and ReCreate compares the two before it calls.
    if (m_Convex)
    {
        desc.type = physkit::kShapeConvex;
        desc.convexMesh = static_cast<physkit::ConvexMesh*>(kitMesh);
    }
    else
    {
        desc.type = physkit::kShapeMesh;
        desc.triangleMesh = static_cast<physkit::TriangleMesh*>(kitMesh);
        desc.meshPagingMode = 0;
    }
    FinalizeCreate(desc, true, ignoreRigidbody);
}

void* MeshCollider::GetShapeKitMesh() const
{
    if (m_Shape == nullptr)
        return nullptr;
    // Asks the shape rather than m_Convex, which a setter or a read may have changed since the
    // shape was built.
    if (m_Shape->GetType() == physkit::kShapeConvex)
        return m_Shape->GetConvexMesh();
    return m_Shape->GetTriangleMesh();
}

void MeshCollider::Cleanup()
{
    m_MeshUserNode.RemoveFromList();
    if (m_Shape != nullptr)
        Collider::Cleanup();
    // The copy goes after the shape that used it.
    m_ScaledMesh.reset();
}

// The kit mesh and the user entry stay; only the shape moves.
void MeshCollider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    // The kit mesh and its kind are read before the shape goes. The base Cleanup is called
    // directly, because this class's own would also drop m_ScaledMesh, to which kitMesh may
    // belong.
    void* kitMesh = GetShapeKitMesh();
    const bool convex = m_Shape->GetType() == physkit::kShapeConvex;
    Collider::Cleanup();
    if (convex != m_Convex)
    {
        // The kind changed under the shape: build it afresh.
        m_ScaledMesh.reset();
        m_MeshUserNode.RemoveFromList();
        Create(nullptr);
        return;
    }
    CreateShapeFromKitMesh(kitMesh, nullptr);
    if (m_Shape == nullptr)
    {
        m_MeshUserNode.RemoveFromList();
        m_ScaledMesh.reset();
    }
}

void MeshCollider::TransformChanged(int mask)
{
    FollowTransform(mask, true, true);
}

void MeshCollider::ScaleChanged()
{
    // Create rather than ReCreate: the scale is baked into a copy, so keeping the kit mesh would
    // keep the old size.
    Create(nullptr);
}
