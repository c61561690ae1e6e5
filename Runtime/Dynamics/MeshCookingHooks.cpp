/*
 * Connects the mesh code's cooking hooks to the physics kit. Each hook is a thin adapter that
 * casts between the seam's opaque stream and mesh types and the kit's objects. Cooking writes into
 * a stream, and a kit mesh is then created from such a stream. The adapters are local to this
 * source and are reached through the table that InstallMeshCookingHooks hands over.
 */
#include "Runtime/Dynamics/MeshCookingHooks.h"

#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Filters/Mesh/MeshCollisionKit.h"

namespace
{

// The seam's opaque types are the kit's own objects.
physkit::MemoryStream& KitStream(PhysicsKitStream& stream)
{
    // Valid only for streams that CreateStream made, since the cast is not checked.
    return reinterpret_cast<physkit::MemoryStream&>(stream);
}

physkit::MeshDesc KitDesc(const CollisionMeshDescription& description)
{
    // Pointers are copied, not the arrays, so the description's data must live through the cooking
    // call.
    physkit::MeshDesc desc;
    desc.vertexCount = description.vertexCount;
    desc.triangleCount = description.triangleCount;
    desc.pointStrideBytes = description.pointStrideBytes;
    desc.triangleStrideBytes = description.triangleStrideBytes;
    desc.points = description.points;
    desc.triangles = description.triangles;
    desc.flags = description.flags;
    return desc;
}

bool CookTriangles(const CollisionMeshDescription& description, PhysicsKitStream& stream)
{
    return physkit::CookTriangleMesh(KitDesc(description), KitStream(stream));
}

bool CookConvex(const CollisionMeshDescription& description, PhysicsKitStream& stream)
{
    return physkit::CookConvexMesh(KitDesc(description), KitStream(stream));
}

PhysicsKitMesh* CreateTriangles(PhysicsKitStream& stream)
{
    // A null result stays null through the cast, so the caller can still test for it.
    return reinterpret_cast<PhysicsKitMesh*>(physkit::CreateTriangleMesh(KitStream(stream)));
}

PhysicsKitMesh* CreateConvex(PhysicsKitStream& stream)
{
    return reinterpret_cast<PhysicsKitMesh*>(physkit::CreateConvexMesh(KitStream(stream)));
}

void ReleaseTriangles(PhysicsKitMesh* mesh)
{
    // The opaque pointer does not record its kind: a mesh from CreateConvex must go to
    // ReleaseConvex instead.
    physkit::ReleaseTriangleMesh(reinterpret_cast<physkit::TriangleMesh*>(mesh));
}

void ReleaseConvex(PhysicsKitMesh* mesh)
{
    physkit::ReleaseConvexMesh(reinterpret_cast<physkit::ConvexMesh*>(mesh));
}

PhysicsKitStream* CreateStream()
{
    return reinterpret_cast<PhysicsKitStream*>(new physkit::MemoryStream());
}

void DeleteStream(PhysicsKitStream* stream)
{
    // Casting back to MemoryStream lets delete run the real destructor; the stream must not be
    // null.
    delete &KitStream(*stream);
}

} // namespace

void InstallMeshCookingHooks()
{
    MeshCollisionKitHooks hooks;
    hooks.cookTriangleMesh = &CookTriangles;
    hooks.cookConvexMesh = &CookConvex;
    hooks.createTriangleMesh = &CreateTriangles;
    hooks.createConvexMesh = &CreateConvex;
    hooks.releaseTriangleMesh = &ReleaseTriangles;
    hooks.releaseConvexMesh = &ReleaseConvex;
    hooks.createStream = &CreateStream;
    hooks.deleteStream = &DeleteStream;
    SetMeshCollisionKitHooks(hooks);
}
