// Cooking and the kit's cooked meshes: a mesh is checked, written into a
// memory stream, and made into a Bullet triangle mesh (with its BVH) or a
// convex hull from that stream.
//
// Stream layout (private to the kit, machine byte order):
//   triangle mesh: 'KTRI', version, vertex count, triangle count, the
//                  vertices (three floats each), the triangles (three
//                  32-bit indices each, winding as Bullet is to see it);
//   convex mesh:   'KCVX', version, point count, the hull's points.

#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <LinearMath/btConvexHullComputer.h>

#include <atomic>
#include <cmath>

namespace physkit
{

namespace
{

// Turns raw vertex and triangle arrays into compact byte streams, and those streams into mesh data
// that shapes can share. Both cooking functions first pass the description through CheckMeshDesc,
// so a refused mesh writes nothing, and then write a magic number, a version, counts and the
// payload. The create functions read the fields back in that same order and check them again,
// since a stream may be damaged or hold the other kind. Each handle owns a share of its data, and
// two atomic counters follow the live handles.
const uint32_t kTriangleMeshMagic = 0x4952544Bu; // "KTRI"
// Stored low byte first, 0x5856434B gives the bytes 4B 43 56 58, the letters K, C, V, X.
const uint32_t kConvexMeshMagic = 0x5856434Bu;   // "KCVX"
// Both kinds share this number and ReadHeader accepts no other, so a change to either layout needs
// a new one, or older streams would be misread.
const uint32_t kCookedVersion = 1;
// Header and payload must fit one 32-bit stream.
const uint64_t kMaxStreamBytes = 0xFFFFFFFFull - 4096;

// Counts handles rather than mesh data, which a shape can keep alive after the handle is released.
std::atomic<int> s_TriangleMeshCount(0);
std::atomic<int> s_ConvexMeshCount(0);

const float* PointAt(const MeshDesc& desc, uint32_t index)
{
    // The stride is in bytes, so the step is taken on a byte pointer: with a stride of 32, vertex
    // 3 starts at byte 96.
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(desc.points) +
                                          size_t(index) * desc.pointStrideBytes);
}

const uint32_t* TriangleAt(const MeshDesc& desc, uint32_t index)
{
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(desc.triangles) +
                                             size_t(index) * desc.triangleStrideBytes);
}

// Everything Bullet could trip over is refused here, before it sees the mesh.
bool CheckMeshDesc(const MeshDesc& desc)
{
    // The first refusal wins, so one error is reported. The size is summed in 64 bits, where large
    // counts cannot wrap below the limit; the limit also keeps the vertex count under 358 million,
    // so the later cast to int holds.
    const char* refusal = nullptr;
    if (desc.points == nullptr || desc.triangles == nullptr || desc.vertexCount == 0 || desc.triangleCount == 0)
        refusal = "Cooking: the mesh has no vertices or no triangles.";
    else if (desc.pointStrideBytes < 12 || desc.triangleStrideBytes < 12)
        refusal = "Cooking: a vertex or triangle stride is shorter than its element.";
    else if (16 + uint64_t(desc.vertexCount) * 12 + uint64_t(desc.triangleCount) * 12 > kMaxStreamBytes)
        refusal = "Cooking: the mesh is too large.";
    // The element loops run only once pointers, strides and counts have passed, because PointAt
    // and TriangleAt check nothing themselves.
    if (refusal == nullptr)
    {
        for (uint32_t i = 0; i < desc.vertexCount && refusal == nullptr; ++i)
        {
            const float* p = PointAt(desc, i);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                refusal = "Cooking: the mesh has a vertex that is not finite.";
        }
        for (uint32_t i = 0; i < desc.triangleCount && refusal == nullptr; ++i)
        {
            const uint32_t* t = TriangleAt(desc, i);
            if (t[0] >= desc.vertexCount || t[1] >= desc.vertexCount || t[2] >= desc.vertexCount)
                refusal = "Cooking: the mesh has a triangle index out of range.";
        }
    }
    if (refusal != nullptr)
    {
        KIT_ERROR(kErrorInvalidParameter, refusal);
        return false;
    }
    return true;
}

void StorePoint(MemoryStream& stream, const float* p)
{
    stream.StoreFloat(p[0]).StoreFloat(p[1]).StoreFloat(p[2]);
}

// The header of the kind, with the counts that follow; false, reported, otherwise.
bool ReadHeader(MemoryStream& stream, uint32_t magic, const char* refusal)
{
    if (stream.ReadDword() == magic && stream.ReadDword() == kCookedVersion)
        return true;
    KIT_ERROR(kErrorInvalidParameter, refusal);
    return false;
}

// count floats, all finite; false otherwise.
bool ReadFiniteFloats(MemoryStream& stream, std::vector<float>& out, uint64_t count)
{
    // Tested before the resize, so a damaged count cannot ask for far more memory than the stream
    // could fill.
    if (count * sizeof(float) > stream.GetReadableBytes())
        return false;
    out.resize(size_t(count));
    if (count > 0 && !stream.ReadBuffer(out.data(), uint32_t(count * sizeof(float))))
        return false;
    for (float value : out)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

// ---- Cooking ------------------------------------------------------------------------------------------

bool CookTriangleMesh(const MeshDesc& desc, MemoryStream& stream)
{
    if (!CheckMeshDesc(desc))
        return false;
    const bool flip = (desc.flags & kMeshDescFlipNormals) != 0;
    stream.StoreDword(kTriangleMeshMagic).StoreDword(kCookedVersion);
    stream.StoreDword(desc.vertexCount).StoreDword(desc.triangleCount);
    for (uint32_t i = 0; i < desc.vertexCount; ++i)
        StorePoint(stream, PointAt(desc, i));
    for (uint32_t i = 0; i < desc.triangleCount; ++i)
    {
        // Swapping the last two indices reverses the winding: with the flip flag (0, 1, 2) is
        // stored as (0, 2, 1), and the face normal points the other way.
        const uint32_t* t = TriangleAt(desc, i);
        stream.StoreDword(t[0]).StoreDword(flip ? t[2] : t[1]).StoreDword(flip ? t[1] : t[2]);
    }
    return true;
}

// The hull of the vertices; more than kMaxConvexHullVertices points are
// reduced to Bullet's approximation of the hull, which keeps its extent.
bool CookConvexMesh(const MeshDesc& desc, MemoryStream& stream)
{
    if (!CheckMeshDesc(desc))
        return false;
    // Only the vertices shape the hull: the triangles are checked but not used, and the flip flag
    // has no effect. The two zeros ask for a hull that is not shrunk.
    btConvexHullComputer computer;
    computer.compute(desc.points, int(desc.pointStrideBytes), int(desc.vertexCount), 0.0f, 0.0f);
    btAlignedObjectArray<btVector3> hull = computer.vertices;
    if (hull.size() > int(kMaxConvexHullVertices))
    {
        // The hull shape copies the points and btShapeHull keeps its own result, so the array can
        // be emptied and refilled below. The stride is that of a whole btVector3, which carries a
        // fourth float.
        btConvexHullShape full(&hull[0].x(), hull.size(), sizeof(btVector3));
        btShapeHull reduced(&full);
        reduced.buildHull(0.0f);
        hull.resize(0);
        for (int i = 0; i < reduced.numVertices(); ++i)
            hull.push_back(reduced.getVertexPointer()[i]);
    }
    if (hull.size() == 0)
    {
        KIT_ERROR(kErrorInvalidParameter, "Cooking: the convex hull of the mesh is empty.");
        return false;
    }
    stream.StoreDword(kConvexMeshMagic).StoreDword(kCookedVersion).StoreDword(uint32_t(hull.size()));
    // The fourth float of each btVector3 is left out, so the 8 corners of a box take 96 bytes
    // after the 12-byte header.
    for (int i = 0; i < hull.size(); ++i)
        stream.StoreFloat(hull[i].x()).StoreFloat(hull[i].y()).StoreFloat(hull[i].z());
    return true;
}

// ---- Cooked meshes --------------------------------------------------------------------------------------

TriangleMesh* CreateTriangleMesh(MemoryStream& stream)
{
    const char* kDamaged = "CreateTriangleMesh: the stream holds no cooked triangle mesh.";
    if (!ReadHeader(stream, kTriangleMeshMagic, kDamaged))
        return nullptr;
    const uint32_t vertexCount = stream.ReadDword();
    const uint32_t triangleCount = stream.ReadDword();
    auto data = std::make_shared<TriangleMeshData>();
    std::vector<uint32_t> indices;
    // The terms run in stream order and stop at the first failure. The triangle size is compared
    // in 64 bits: 357,913,942 triangles of 12 bytes would wrap to 8 in 32 bits and seem to fit.
    bool valid = vertexCount > 0 && triangleCount > 0 &&
                 ReadFiniteFloats(stream, data->vertices, uint64_t(vertexCount) * 3) &&
                 uint64_t(triangleCount) * 12 <= stream.GetReadableBytes();
    if (valid)
    {
        indices.resize(size_t(triangleCount) * 3);
        valid = stream.ReadBuffer(indices.data(), triangleCount * 12);
        // Cooking checked the indices, but the stream is checked afresh: an index past the
        // vertices would make Bullet read outside the array.
        for (size_t i = 0; valid && i < indices.size(); ++i)
            valid = indices[i] < vertexCount;
    }
    if (!valid)
    {
        KIT_ERROR(kErrorInvalidParameter, kDamaged);
        return nullptr;
    }
    data->indices.assign(indices.begin(), indices.end());
    // Bullet keeps pointers to both vectors, and the shape keeps one to the arrays, so the vectors
    // must be filled before this and not resized afterwards.
    data->arrays.reset(new btTriangleIndexVertexArray(int(triangleCount), data->indices.data(), 3 * sizeof(int),
                                                      int(vertexCount), data->vertices.data(), 3 * sizeof(float)));
    // The constructor builds the BVH at once; true asks for quantized bounds, which take less
    // memory.
    data->shape.reset(new btBvhTriangleMeshShape(data->arrays.get(), true));
    TriangleMeshImpl* mesh = new TriangleMeshImpl();
    mesh->data = std::move(data);
    ++s_TriangleMeshCount;
    return mesh;
}

// Keeps only the points; unlike the triangle mesh, no Bullet shape is made here. A count above the
// cooking limit is refused even when the stream holds that many points.
ConvexMesh* CreateConvexMesh(MemoryStream& stream)
{
    const char* kDamaged = "CreateConvexMesh: the stream holds no cooked convex mesh.";
    if (!ReadHeader(stream, kConvexMeshMagic, kDamaged))
        return nullptr;
    const uint32_t pointCount = stream.ReadDword();
    auto data = std::make_shared<ConvexMeshData>();
    if (pointCount == 0 || pointCount > kMaxConvexHullVertices ||
        !ReadFiniteFloats(stream, data->points, uint64_t(pointCount) * 3))
    {
        KIT_ERROR(kErrorInvalidParameter, kDamaged);
        return nullptr;
    }
    ConvexMeshImpl* mesh = new ConvexMeshImpl();
    mesh->data = std::move(data);
    ++s_ConvexMeshCount;
    return mesh;
}

// Gives up the handle's share of the data, which is freed once no shape holds it either. Null is
// ignored and leaves the count alone.
void ReleaseTriangleMesh(TriangleMesh* mesh)
{
    if (mesh == nullptr)
        return;
    delete &Impl(mesh);
    --s_TriangleMeshCount;
}

void ReleaseConvexMesh(ConvexMesh* mesh)
{
    if (mesh == nullptr)
        return;
    delete &Impl(mesh);
    --s_ConvexMeshCount;
}

int GetTriangleMeshCount()
{
    return s_TriangleMeshCount;
}

int GetConvexMeshCount()
{
    return s_ConvexMeshCount;
}

int TriangleMesh::GetVertexCount() const
{
    return int(Impl(this).data->vertices.size() / 3);
}

int TriangleMesh::GetTriangleCount() const
{
    return int(Impl(this).data->indices.size() / 3);
}

// Counts the hull's stored points, which can be fewer than the vertices cooked, since those inside
// the hull are dropped.
int ConvexMesh::GetVertexCount() const
{
    return int(Impl(this).data->points.size() / 3);
}

} // namespace physkit
