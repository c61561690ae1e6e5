// The mesh's collision data: the triangle list kept for physics, cooking it
// through the kit's hooks, the shared cooked meshes and their release.

#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/Filters/Mesh/MeshCollisionKit.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

// ---- The kit's hooks ------------------------------------------------------------------------

namespace
{

// One table serves the whole process. It starts with every hook null, so until
// SetMeshCollisionKitHooks has run the cooking methods below return false or null without calling
// anything.
MeshCollisionKitHooks s_KitHooks;

// Transform-type bits of the object a collider cooks for.
enum TransformTypeBits
{
    // The two scale bits decide whether cooking moves the vertices at all; the odd-negative bit
    // only asks for flipped normals. The unscaled callers below pass 1, which matches none of the
    // three.
    kTransformUniformScale = 2,
    kTransformNonUniformScale = 4,
    kTransformOddNegativeScale = 8,
};

} // namespace

void SetMeshCollisionKitHooks(const MeshCollisionKitHooks& hooks)
{
    // The table is copied whole, so the caller's own may go away afterwards, and handing in a
    // default-constructed one uninstalls the kit.
    s_KitHooks = hooks;
}

const MeshCollisionKitHooks& GetMeshCollisionKitHooks()
{
    return s_KitHooks;
}

bool IsMeshCollisionKitInstalled()
{
    const MeshCollisionKitHooks& h = s_KitHooks;
    // All eight must be set together, because code past this check calls single hooks without
    // testing them again.
    return h.cookTriangleMesh && h.cookConvexMesh && h.createTriangleMesh && h.createConvexMesh &&
           h.releaseTriangleMesh && h.releaseConvexMesh && h.createStream && h.deleteStream;
}

// ---- The collision triangle list ------------------------------------------------------------

void Mesh::RebuildCollisionTriangles()
{
    // Strips arrive unrolled, so the kept list is plain triples across all submeshes.
    GetTriangles(m_CollisionTriangles);
    UInt32 vertexCount = 0;
    for (UInt32 index : m_CollisionTriangles)
        vertexCount = std::max(vertexCount, index + 1);
    // This is the highest index used plus one, not the mesh's vertex count: indices 0 1 2 2 1 5
    // give 6. An empty list gives 0, which CookCollisionMesh refuses.
    m_CollisionVertexCount = SInt32(vertexCount);
    MarkCollisionDirty();
}

// ---- Cooking ----------------------------------------------------------------------------------

bool Mesh::CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformType, PhysicsKitStream& stream) const
{
    // At least one whole triangle is needed, and the counted vertices must exist in m_Vertices,
    // since the kit gets a bare pointer into that array and reads as many points as it is told.
    if (!IsMeshCollisionKitInstalled() || m_CollisionTriangles.size() <= 2 || m_CollisionVertexCount <= 0 ||
        size_t(m_CollisionVertexCount) > m_Vertices.size())
        return false;

    CollisionMeshDescription description;
    description.vertexCount = UInt32(m_CollisionVertexCount);
    description.triangleCount = UInt32(m_CollisionTriangles.size() / 3);
    // The default stride of 12 bytes fits three packed floats, so the mesh's own positions are
    // handed over without a copy when no scale bit is set.
    description.points = &m_Vertices[0].x;
    description.triangles = m_CollisionTriangles.data();

    // Only the vertices handed over are scaled; the translation stays out.
    dynamic_array<Vector3f> scaledPoints;
    if (transformType & (kTransformUniformScale | kTransformNonUniformScale))
    {
        Matrix3x3f rotationScale;
        rotationScale.FromMatrix4x4(matrix);
        scaledPoints.resize_uninitialized(description.vertexCount);
        for (UInt32 i = 0; i < description.vertexCount; ++i)
            scaledPoints[i] = rotationScale.MultiplyVector3(m_Vertices[i]);
        // The description now points into scaledPoints, so that array has to stay in this scope
        // until the cooking hook has returned.
        description.points = &scaledPoints[0].x;
    }

    // The kit rejects a mesh of one triangle: it gets the triangle twice.
    // The array is this call's own, since two threads may cook at once.
    UInt32 doubledTriangle[6];
    if (description.triangleCount == 1)
    {
        std::copy(m_CollisionTriangles.data(), m_CollisionTriangles.data() + 3, doubledTriangle);
        std::copy(m_CollisionTriangles.data(), m_CollisionTriangles.data() + 3, doubledTriangle + 3);
        description.triangles = doubledTriangle;
        description.triangleCount = 2;
    }

    // Mirroring turns every triangle's winding round, so the kit is told to flip the normals back.
    // A mirrored convex mesh gets 4 | 1 = 5, an unmirrored one 4.
    const bool mirrored = (transformType & kTransformOddNegativeScale) != 0;
    if (convex)
    {
        description.flags = kCollisionMeshComputeConvex | (mirrored ? UInt32(kCollisionMeshFlipNormals) : 0u);
        return s_KitHooks.cookConvexMesh(description, stream);
    }
    description.flags = mirrored ? UInt32(kCollisionMeshFlipNormals) : 0u;
    return s_KitHooks.cookTriangleMesh(description, stream);
}

PhysicsKitMesh* Mesh::CookAndCreateCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformType) const
{
    if (!IsMeshCollisionKitInstalled())
        return nullptr;
    // The stream lives only for this call. Once made it is deleted on every path, also when
    // cooking is refused, and made then stays null.
    PhysicsKitStream* stream = s_KitHooks.createStream();
    if (stream == nullptr)
        return nullptr;
    PhysicsKitMesh* made = nullptr;
    if (CookCollisionMesh(convex, matrix, transformType, *stream))
        made = convex ? s_KitHooks.createConvexMesh(*stream) : s_KitHooks.createTriangleMesh(*stream);
    s_KitHooks.deleteStream(stream);
    return made;
}

// ---- Scaled cooked meshes, shared per scale ---------------------------------------------------

namespace
{

// What the kit keeps of a cooked triangle mesh, measured: about 60 bytes a
// triangle (its own triangles and their tree) besides the vertices.
const size_t kCookedBytesPerTriangle = 64;
// Used only to estimate what a cook costs against a load allowance: 100 triangles over 60 vertices
// count as 6400 + 960 = 7360 bytes.
const size_t kCookedBytesPerVertex = 16;

ScaledCollisionMesh::Key ScaledKeyOf(bool convex, const Matrix4x4f& matrix, int transformType)
{
    // The matrix slots stay zero when no scale bit is set, so unscaled objects share one key
    // however they are rotated.
    ScaledCollisionMesh::Key key = {};
    // Cooking bakes only the rotation and scale in, and only when scaled.
    if (transformType & (kTransformUniformScale | kTransformNonUniformScale))
    {
        Matrix3x3f rotationScale;
        rotationScale.FromMatrix4x4(matrix);
        for (int index = 0; index < 9; ++index)
        {
            const float entry = rotationScale[index];
            // The float's bits are copied, not converted, so two matrices share a cooked mesh only
            // when their entries match exactly.
            std::memcpy(&key[index], &entry, sizeof(entry));
        }
    }
    key[9] = convex ? 1u : 0u;
    // Other transform bits are masked off, since they don't change the cooked result and would
    // only split the sharing.
    key[10] = UInt32(transformType & (kTransformUniformScale | kTransformNonUniformScale | kTransformOddNegativeScale));
    return key;
}

bool TakeCookingBytes(LoadAllowance* load, size_t bytes, const Object* context)
{
    // A null allowance means no limit applies. Otherwise the bytes are charged here, and only the
    // first refusal is logged, so a file with many colliders doesn't flood the log.
    if (load == nullptr || load->TakeCopyBytes(bytes))
        return true;
    if (load->IsFirstCopyRefusal())
        ErrorStringObject("Mesh colliders read from one file would cook more scaled copies of their meshes than the "
                          "file allows; the colliders past it have no shape.",
                          context);
    return false;
}

} // namespace

ScaledCollisionMesh::~ScaledCollisionMesh()
{
    // The mesh's map holds only weak references, so the last user leaving ends up here and takes
    // the entry out. A null owner means the mesh has already let go, and its map must not be
    // touched.
    if (m_Owner != nullptr)
        m_Owner->m_ScaledCollisionMeshes.erase(m_Key);
    if (m_KitMesh == nullptr)
        return;
    if (m_Convex)
        s_KitHooks.releaseConvexMesh(m_KitMesh);
    else
        s_KitHooks.releaseTriangleMesh(m_KitMesh);
}

std::shared_ptr<ScaledCollisionMesh> Mesh::GetScaledCollisionMesh(bool convex, const Matrix4x4f& matrix,
                                                                  int transformType, LoadAllowance* load,
                                                                  const Object* context)
{
    // Looks for a live mesh under the same key first; only a new cook is charged to the allowance.
    // Null comes back when the allowance refuses or the cook fails, and neither case leaves an
    // entry in the map.
    const ScaledCollisionMesh::Key key = ScaledKeyOf(convex, matrix, transformType);
    std::map<ScaledCollisionMesh::Key, std::weak_ptr<ScaledCollisionMesh>>::iterator found =
        m_ScaledCollisionMeshes.find(key);
    if (found != m_ScaledCollisionMeshes.end())
    {
        if (std::shared_ptr<ScaledCollisionMesh> shared = found->second.lock())
            return shared;
    }
    const size_t bytes = m_CollisionTriangles.size() / 3 * kCookedBytesPerTriangle +
                         size_t(std::max(m_CollisionVertexCount, SInt32(0))) * kCookedBytesPerVertex;
    // Charged before cooking, so a refused collider costs no cooking time.
    if (!TakeCookingBytes(load, bytes, context))
        return nullptr;
    PhysicsKitMesh* made = CookAndCreateCollisionMesh(convex, matrix, transformType);
    if (made == nullptr)
        return nullptr;
    // The owner and key go in with the kit mesh so that the destructor can find and erase its own
    // entry.
    std::shared_ptr<ScaledCollisionMesh> shared = std::make_shared<ScaledCollisionMesh>(made, convex, this, key);
    m_ScaledCollisionMeshes[key] = shared;
    return shared;
}

void Mesh::LetGoOfScaledCollisionMeshes()
{
    for (std::pair<const ScaledCollisionMesh::Key, std::weak_ptr<ScaledCollisionMesh>>& entry :
         m_ScaledCollisionMeshes)
    {
        // The owner is cleared while held keeps the object alive. Were this the last reference,
        // its destructor would otherwise erase from the map in the middle of the loop.
        if (std::shared_ptr<ScaledCollisionMesh> held = entry.second.lock())
            held->m_Owner = nullptr;
    }
    m_ScaledCollisionMeshes.clear();
}

PhysicsKitMesh* Mesh::GetCookedConvexMesh()
{
    // Cooked on first use. While the loading thread's streams are held, the pointer is a stream
    // and not a kit mesh, so null is returned until TakeOverCookedStreams has run. A failed cook
    // leaves null, and the next call tries again.
    if (m_CookedConvexMesh == nullptr && !m_HoldsCookedStreams)
        m_CookedConvexMesh = CookAndCreateCollisionMesh(true, Matrix4x4f::identity, 1);
    return m_HoldsCookedStreams ? nullptr : static_cast<PhysicsKitMesh*>(m_CookedConvexMesh);
}

PhysicsKitMesh* Mesh::GetCookedTriangleMesh()
{
    // Follows the same rule as the convex mesh: cooked unscaled on demand, and null while the
    // member still holds a stream.
    if (m_CookedTriangleMesh == nullptr && !m_HoldsCookedStreams)
        m_CookedTriangleMesh = CookAndCreateCollisionMesh(false, Matrix4x4f::identity, 1);
    return m_HoldsCookedStreams ? nullptr : static_cast<PhysicsKitMesh*>(m_CookedTriangleMesh);
}

// ---- Loading-thread cooking and the hand-over ------------------------------------------------

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    if ((m_MeshUsageFlags & (kMeshUsageCookConvex | kMeshUsageCookTriangles)) == 0 || !IsMeshCollisionKitInstalled())
        return;
    // The read data is checked only when the mesh wakes; a collision list
    // that refers past its vertices is not handed to the kit before that.
    const UInt32 collisionVertexCount = UInt32(std::max(m_CollisionVertexCount, SInt32(0)));
    for (UInt32 index : m_CollisionTriangles)
    {
        // One bad index stops both cooks and leaves the flag unset, so the getters cook on demand
        // later. CookCollisionMesh in turn compares the count itself with m_Vertices.
        if (index >= collisionVertexCount)
            return;
    }
    // A failed cook keeps its (empty) stream: the kit makes nothing of it
    // and the first collider to ask cooks again.
    if (m_MeshUsageFlags & kMeshUsageCookTriangles)
    {
        PhysicsKitStream* stream = s_KitHooks.createStream();
        if (stream != nullptr)
            CookCollisionMesh(false, Matrix4x4f::identity, 1, *stream);
        m_CookedTriangleMesh = stream;
    }
    if (m_MeshUsageFlags & kMeshUsageCookConvex)
    {
        PhysicsKitStream* stream = s_KitHooks.createStream();
        if (stream != nullptr)
            CookCollisionMesh(true, Matrix4x4f::identity, 1, *stream);
        m_CookedConvexMesh = stream;
    }
    // From here both members are read as streams, even if one is null. TakeOverCookedStreams and
    // ReleaseCookedMeshes pick the right cast and the right release hook by this flag alone.
    m_HoldsCookedStreams = true;
}

void Mesh::TakeOverCookedStreams()
{
    if (!m_HoldsCookedStreams)
        return;
    m_HoldsCookedStreams = false;
    PhysicsKitStream* triangleStream = static_cast<PhysicsKitStream*>(m_CookedTriangleMesh);
    PhysicsKitStream* convexStream = static_cast<PhysicsKitStream*>(m_CookedConvexMesh);
    // The members are emptied before any kit mesh is made, so one whose stream yields nothing is
    // left null and its getter cooks afresh.
    m_CookedTriangleMesh = nullptr;
    m_CookedConvexMesh = nullptr;
    if (triangleStream != nullptr)
    {
        m_CookedTriangleMesh = s_KitHooks.createTriangleMesh(*triangleStream);
        s_KitHooks.deleteStream(triangleStream);
    }
    if (convexStream != nullptr)
    {
        m_CookedConvexMesh = s_KitHooks.createConvexMesh(*convexStream);
        s_KitHooks.deleteStream(convexStream);
    }
}

void Mesh::ReleaseCookedMeshes()
{
    // Colliders may outlive this call with their shared meshes; those keep their kit mesh but no
    // longer point back here.
    LetGoOfScaledCollisionMeshes();
    if (m_HoldsCookedStreams)
    {
        if (m_CookedTriangleMesh != nullptr)
            s_KitHooks.deleteStream(static_cast<PhysicsKitStream*>(m_CookedTriangleMesh));
        if (m_CookedConvexMesh != nullptr)
            s_KitHooks.deleteStream(static_cast<PhysicsKitStream*>(m_CookedConvexMesh));
    }
    else
    {
        if (m_CookedTriangleMesh != nullptr)
            s_KitHooks.releaseTriangleMesh(static_cast<PhysicsKitMesh*>(m_CookedTriangleMesh));
        if (m_CookedConvexMesh != nullptr)
            s_KitHooks.releaseConvexMesh(static_cast<PhysicsKitMesh*>(m_CookedConvexMesh));
    }
    // With the flag and both pointers reset, a second call finds nothing to release.
    m_HoldsCookedStreams = false;
    m_CookedTriangleMesh = nullptr;
    m_CookedConvexMesh = nullptr;
}
