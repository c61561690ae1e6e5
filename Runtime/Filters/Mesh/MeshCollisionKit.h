#pragma once
// The seam between meshes and the physics kit. A mesh describes its collision
// geometry and has it cooked into a kit stream, turns a stream into a kit
// mesh, and releases kit meshes; it never links the physics subsystem. The
// physics subsystem installs the table once at its start-up (over its kit
// layer); with no table installed cooking answers false and no kit mesh is
// ever made.
//
// Threads: the two cooking hooks and the stream hooks may run on the loading
// thread while the main thread cooks another mesh; making and releasing kit
// meshes happen on the main thread only.

#include <cstdint>

// Opaque to the engine: the kit's growable memory stream and its convex or
// triangle mesh.
struct PhysicsKitStream;
struct PhysicsKitMesh;

// The geometry handed to cooking; the arrays stay the caller's.
struct CollisionMeshDescription
{
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;  // three 32-bit indices
    const float* points = nullptr;
    const uint32_t* triangles = nullptr;
    // Convex: 4 computes the hull, 5 also flips (mirrored transform).
    // Triangle mesh: 0, or 1 to flip the normals.
    uint32_t flags = 0;
};

enum CollisionMeshDescriptionFlags : uint32_t
{
    kCollisionMeshFlipNormals = 1,
    kCollisionMeshComputeConvex = 4,
};

struct MeshCollisionKitHooks
{
    // Write the cooked form into stream; false when the kit refuses.
    bool (*cookTriangleMesh)(const CollisionMeshDescription& description, PhysicsKitStream& stream) = nullptr;
    bool (*cookConvexMesh)(const CollisionMeshDescription& description, PhysicsKitStream& stream) = nullptr;
    // A kit mesh from a cooked stream, or null when the stream holds none.
    PhysicsKitMesh* (*createTriangleMesh)(PhysicsKitStream& stream) = nullptr;
    PhysicsKitMesh* (*createConvexMesh)(PhysicsKitStream& stream) = nullptr;
    void (*releaseTriangleMesh)(PhysicsKitMesh* mesh) = nullptr;
    void (*releaseConvexMesh)(PhysicsKitMesh* mesh) = nullptr;
    // An empty stream (no initial buffer), and its end.
    PhysicsKitStream* (*createStream)() = nullptr;
    void (*deleteStream)(PhysicsKitStream* stream) = nullptr;
};

// Installs the kit's hooks; an empty table means "no physics running".
void SetMeshCollisionKitHooks(const MeshCollisionKitHooks& hooks);
const MeshCollisionKitHooks& GetMeshCollisionKitHooks();
// Every hook is set.
bool IsMeshCollisionKitInstalled();
