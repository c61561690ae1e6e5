#pragma once
// Mesh: the engine's geometry asset. One set of per-vertex channels, one
// index buffer shared by all submeshes, the skin (bone influences and bind
// poses), the local bounds, the triangle list handed to the physics kit, and
// what is derived from them at run time (the device buffer, cooked collision
// meshes, skin caches).
//
// Invariants the edits keep (loaded meshes are checked when they wake, see
// AwakeFromLoad): every non-empty per-vertex channel has one element per
// vertex; fewer than 65536 vertices; the submeshes tile the index buffer in
// order; every index is below the vertex count.
//
// Users (renderers, skinned renderers, mesh colliders) link a node into
// m_ObjectUsers and hear "OnDidModifyMesh", "OnDidModifyMeshBounds" and
// "OnDidModifyMeshDelete". Edits only set dirty flags; the device buffer is
// refilled by whoever draws.
//
// Sections: records - Mesh (life cycle, queries, notifications, edits,
// collision) - the source unit named in messages.
//
// Main thread only, except AwakeFromLoadThreaded (loading thread) and
// cooking, which may run on the loading thread at the same time as the main
// thread cooks another mesh.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/dynamic_array.h"
#include "Runtime/Utilities/LinkedList.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class VBO;
struct MessageIdentifier;
struct VertexStreams;
struct PhysicsKitMesh;
struct PhysicsKitStream;
class LoadAllowance;
class Mesh;

// A kit mesh cooked from a mesh's collision data under one scale, shared by
// the colliders under that scale and released with its last holder.
class ScaledCollisionMesh
{
public:
    // Kind, the scale's nine entries' bits (zero when unscaled) and the
    // scale and mirror bits of the transform type.
    typedef std::array<UInt32, 11> Key;

    ScaledCollisionMesh(PhysicsKitMesh* kitMesh, bool convex, Mesh* owner, const Key& key)
        : m_KitMesh(kitMesh), m_Convex(convex), m_Owner(owner), m_Key(key)
    {
    }
    ScaledCollisionMesh(const ScaledCollisionMesh&) = delete;
    ScaledCollisionMesh& operator=(const ScaledCollisionMesh&) = delete;
    ~ScaledCollisionMesh();

    PhysicsKitMesh* GetKitMesh() const { return m_KitMesh; }

private:
    friend class Mesh;
    PhysicsKitMesh* m_KitMesh;
    bool m_Convex;
    // Null once the mesh no longer hands it out (its data changed, or it went).
    Mesh* m_Owner;
    Key m_Key;
};

// ---- Records ----------------------------------------------------------------

// One submesh: a range of the index buffer drawn as a list or one strip. 48 bytes.
struct SubMesh
{
    DECLARE_SERIALIZE_PLAIN_MEMORY(SubMesh)

    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    UInt32 isTriStrip = 0;
    // indexCount / 3 for a list; the non-degenerate windows of a strip.
    UInt32 triangleCount = 0;
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    AABB localAABB;
};

// Four weights, then four bone indices. 32 bytes.
struct BoneInfluence
{
    DECLARE_SERIALIZE_PLAIN_MEMORY(BoneInfluence)

    float weight[4];
    SInt32 boneIndex[4];
};

// The two-bone skin the skinning loops read. 16 bytes.
struct BoneInfluence2
{
    float weight[2];
    SInt32 boneIndex[2];
};

// Vertex channel mask bits (the device's channel order).
enum MeshChannelMask : UInt32
{
    kMeshChannelVertex = 1,
    kMeshChannelNormal = 2,
    kMeshChannelColor = 4,
    kMeshChannelUV = 8,
    kMeshChannelUV1 = 0x10,
    kMeshChannelTangent = 0x20,
};

// Flags of Mesh::SetIndicesComplex.
enum MeshIndicesFlags
{
    kMeshIndices16Bit = 1,
    kMeshIndicesStrip = 2,
    kMeshIndicesRebuildCollision = 4,
};

// m_MeshUsageFlags: what the loading thread cooks.
enum MeshUsageFlags
{
    kMeshUsageCookConvex = 2,
    kMeshUsageCookTriangles = 4,
};

// The largest vertex count a mesh accepts (its indices are 16-bit).
constexpr UInt32 kMeshMaxVertexCount = 65535;
// The most submeshes a mesh takes: no more than it can have vertices to draw.
constexpr UInt32 kMeshMaxSubMeshCount = kMeshMaxVertexCount;
// What a stored count with no bytes behind it may claim (a compressed channel
// of equal values stores 0 bits a value): sixteen indices for each vertex a
// mesh can have, far past the six a closed mesh uses, and a bone for each.
constexpr UInt32 kMeshMaxIndexCount = 16 * (kMeshMaxVertexCount + 1);
constexpr UInt32 kMeshMaxBoneCount = kMeshMaxVertexCount;

class Mesh;
struct CombineInstance;

// An object that keeps a plain pointer to a mesh: cleared when the mesh goes.
struct MeshDependent
{
    Mesh** meshPointer = nullptr;
    // Told when the mesh's bounds change; may be null.
    void (*boundsChanged)(MeshDependent& dependent) = nullptr;
};

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
    friend class CompressedMesh;
    friend void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& output, bool mergeSubMeshes,
                              bool useMatrices);

public:
    typedef dynamic_array<UInt8> IndexBuffer;
    typedef ListNode<Object> UserNode;
    typedef List<Object> UserList;
    typedef ListNode<MeshDependent> DependentNode;

    Mesh(BaseAllocator* allocator, ObjectCreationMode mode);

    // ---- Life cycle ----------------------------------------------------------

    // Drops skin caches, checks a read mesh (see below), takes over streams
    // cooked on the loading thread and uploads the device buffer.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Cooks the collision meshes that m_MeshUsageFlags asks for into streams.
    void AwakeFromLoadThreaded() override;
    size_t GetRuntimeMemorySize() const override;
    // A mesh refers to no other object.
    bool ShouldSkipReferenceTracking() const override { return true; }

    // The copy of mesh that belongs to owner (a component): mesh itself when
    // it already is that copy, else a new one named "<name> Instance" (or
    // the owner's name when mesh is null). Always returns a mesh.
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);

    // ---- Queries ---------------------------------------------------------------

    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    size_t GetVertexCount() const { return m_Vertices.size(); }
    size_t GetIndexCount() const { return m_IndexBuffer.size() / GetIndexElementSize(); }
    UInt32 GetIndexElementSize() const { return m_Use16BitIndices ? 2 : 4; }
    bool Uses16BitIndices() const { return m_Use16BitIndices != 0; }
    const UInt16* GetSubMeshBuffer16(size_t submesh) const
    {
        return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + m_SubMeshes[submesh].firstByte);
    }
    const UInt32* GetSubMeshBuffer32(size_t submesh) const
    {
        return reinterpret_cast<const UInt32*>(m_IndexBuffer.data() + m_SubMeshes[submesh].firstByte);
    }

    const std::vector<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    const dynamic_array<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    const dynamic_array<BoneInfluence>& GetSkin() const { return m_Skin; }
    const dynamic_array<Vector3f>& GetVertices() const { return m_Vertices; }
    const dynamic_array<Vector3f>& GetNormals() const { return m_Normals; }
    const dynamic_array<Vector4f>& GetTangents() const { return m_Tangents; }
    const dynamic_array<Vector2f>& GetUV() const { return m_UV; }
    const dynamic_array<Vector2f>& GetUV1() const { return m_UV1; }
    const dynamic_array<ColorRGBA32>& GetColors() const { return m_Colors; }
    const IndexBuffer& GetIndexBuffer() const { return m_IndexBuffer; }
    const dynamic_array<UInt32>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    UInt8 GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(UInt8 level) { m_MeshCompression = level; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    bool GetCollisionMeshDirty() const { return m_CollisionMeshDirty; }
    int GetOwner() const { return m_Owner; }
    VBO* GetSharedVBO() const { return m_VBO; }
    bool GetVerticesDirty() const { return m_VerticesDirty; }
    bool GetIndicesDirty() const { return m_IndicesDirty; }

    // True when every index is below vertexCount. With indices null the
    // mesh's own buffer at its own width; else 16-bit when flags has
    // kMeshIndices16Bit, 32-bit otherwise.
    bool CheckIndices(size_t vertexCount, const void* indices, size_t count, int flags) const;
    // Vertex always; normal, colour, UV and UV1 when present. Never tangent.
    UInt32 GetAvailableChannels() const;
    // The skin for 1, 2 or 4 bones per vertex (building the caches on first
    // use), or null without skin or for any other count.
    const void* GetSkinInfluence(int bonesPerVertex);
    // Whether every bone index of the skin, in all four slots, lies in
    // [0, boneCount): the skinning loops read each slot's matrix, weight or
    // not. The first index outside goes to outIndex. The skin's range is
    // found once after every change of the skin.
    bool SkinFitsBones(size_t boneCount, SInt32* outIndex = nullptr);

    // ---- The device buffer (MeshVertexUpload.cpp) -----------------------------

    // Describes the requested channels of this mesh's arrays (no copy) and
    // reports in outMissing those it lacks. A missing colour channel is made
    // opaque white first; a missing second UV set is served by the first.
    size_t FillVertexBufferData(UInt32 requested, VertexStreams& out, UInt32& outMissing);
    // The shared buffer holding at least the requested channels, refreshed
    // as needed; null without index data. outMissing is limited to requested.
    VBO* GetVBO(UInt32 requested, UInt32& outMissing);
    // Fills another buffer with the requested channels and the indices;
    // false, with nothing done, without index data.
    bool UploadToVBO(UInt32 requested, UInt32& outMissing, VBO& target);
    // Gives a mesh made before the device its buffer; the mesh owns it.
    void SetSharedVBO(VBO* vbo);

    // The vertices interleaved for skinning: the requested channels in
    // channel order, with those lacking reported in missing.
    struct InterleavedSource
    {
        std::vector<UInt8> vertices;
        int stride = 0;
        UInt32 channels = 0; // as requested, missing ones included
        UInt32 missing = 0;
    };
    // One copy for every skinned renderer of this mesh, holding at least the
    // requested channels and every channel its holders asked for since the
    // last edit; it lives as long as a renderer holds it. A holder keeps its
    // copy while the mesh moves on to a wider one or an edit drops it, so
    // records already handed to skinning jobs stay valid.
    std::shared_ptr<const InterleavedSource> GetInterleavedSource(UInt32 requested);
    UInt32 GetChannelsInVBO() const { return m_ChannelsInVBO; }

    // ---- Users and notifications -----------------------------------------------

    UserList& GetObjectUsers() { return m_ObjectUsers; }
    void AddObjectUser(UserNode& node) { m_ObjectUsers.push_back(node); }
    void AddDependentObject(DependentNode& node);
    void SetChannelsDirty(bool vertices, bool indices);
    // Every user hears the message, in list order; a user may unlink itself
    // (or move to another mesh) while it handles it.
    void NotifyObjectUsers(const MessageIdentifier& message);
    void SetBounds(const AABB& aabb);

    // ---- Edits (main thread) ---------------------------------------------------

    bool SetVertices(const Vector3f* vertices, size_t count);
    bool SetNormals(const Vector3f* normals, size_t count);
    bool SetTangents(const Vector4f* tangents, size_t count);
    bool SetUVs(const Vector2f* uv, size_t count);
    bool SetUVs1(const Vector2f* uv, size_t count);
    bool SetColors(const ColorRGBAf* colors, size_t count);
    bool SetColors32(const ColorRGBA32* colors, size_t count);
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    void SetBindposes(const Matrix4x4f* bindPoses, size_t count);

    bool SetIndicesComplex(const void* indices, size_t count, size_t submesh, int flags);
    bool SetTriangles(const UInt32* indices, size_t count, size_t submesh, bool strip);
    bool SetIndices16(const UInt16* indices, size_t count, size_t submesh, bool strip);
    // Counts above kMeshMaxSubMeshCount are refused (logged), the mesh unchanged.
    bool SetSubMeshCount(size_t count);

    void Clear();
    void RecalculateBounds();
    void RecalculateNormals();
    // Re-strips every list submesh that becomes exactly one strip.
    void Optimize();

    // Appends the submesh's triangles as a list (strips unrolled).
    void AppendTriangles(dynamic_array<UInt32>& out, size_t submesh) const;
    // Empties out first.
    void GetTriangles(dynamic_array<UInt32>& out, size_t submesh) const;
    // Every submesh's triangles in order, after emptying out.
    void GetTriangles(dynamic_array<UInt32>& out) const;
    // Empties out; a strip submesh's indices, widened.
    void GetTriangleStrip(dynamic_array<UInt32>& out, size_t submesh) const;

    // A private copy of source with matrix baked in (a renderer's scaled copy).
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // ---- Collision data ------------------------------------------------------

    void RebuildCollisionTriangles();
    // False when there is nothing to cook, no kit is installed, or the kit refuses.
    bool CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformType, PhysicsKitStream& stream) const;
    // The caller owns the result (null on failure).
    PhysicsKitMesh* CookAndCreateCollisionMesh(bool convex, const Matrix4x4f& matrix, int transformType) const;
    // The kit mesh of the collision data cooked under matrix's scale
    // (transformType as Transform::CalculateScaleMatrix gives it), shared by
    // every collider that asks for the same kind and scale while one holds
    // it: colliders under one scale cook once, however many a file holds. A
    // new cooking takes its bytes from load's copy allowance (null, a
    // script's collider: nothing); null when cooking fails or the load has
    // no bytes left, which is said once a load with context.
    std::shared_ptr<ScaledCollisionMesh> GetScaledCollisionMesh(bool convex, const Matrix4x4f& matrix,
                                                                int transformType, LoadAllowance* load,
                                                                const Object* context);
    // The shared, unscaled cooked meshes, cooked on first use.
    PhysicsKitMesh* GetCookedConvexMesh();
    PhysicsKitMesh* GetCookedTriangleMesh();

protected:
    ~Mesh() override;

private:
    template <class TransferFunction>
    bool UsesCompressedForm(TransferFunction& transfer) const;
    // The fields a compressed mesh stores as empty arrays, in stream order.
    template <class TransferFunction>
    void TransferPlainChannels(TransferFunction& transfer, IndexBuffer& indexBuffer, dynamic_array<Vector3f>& vertices,
                               dynamic_array<BoneInfluence>& skin, dynamic_array<Vector2f>& uv,
                               dynamic_array<Vector2f>& uv1, dynamic_array<Vector4f>& tangents,
                               dynamic_array<Vector3f>& normals);

    void NotifyDependentsOfBounds();
    void MarkCollisionDirty();
    bool HasCookedMeshes() const { return m_CookedConvexMesh != nullptr || m_CookedTriangleMesh != nullptr; }
    // The box, and with withVertexRange the first vertex and vertex count.
    void RecalculateSubMeshBounds(SubMesh& submesh, bool withVertexRange) const;
    void ResizeChannelsForVertexCount(size_t count);
    template <class T>
    bool SetChannel(dynamic_array<T>& channel, const T* values, size_t count, bool treatNullAsEmpty,
                    const char* message);
    void DropSkinCaches();
    void ReleaseCookedMeshes();
    void TakeOverCookedStreams();
    // Scaled cooked meshes stay with their holders but are handed out no more.
    void LetGoOfScaledCollisionMeshes();

    // Checks of a mesh read from a file; each failure is logged.
    bool ValidateLoadedGeometry();
    // What is wrong with a tiled submesh's ranges and counts, or null.
    const char* CheckLoadedSubMesh(const SubMesh& submesh) const;
    void ValidateLoadedSkin();

    // Member order follows the stored form's owner, then run-time state.
    UInt8 m_MeshCompression;
    SInt32 m_Use16BitIndices;
    SInt32 m_MeshUsageFlags;
    IndexBuffer m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_CachedSkin2;
    dynamic_array<SInt32> m_CachedSkin1;
    // The skin's lowest and highest bone index, known until the skin changes.
    SInt32 m_SkinLowestBone = 0;
    SInt32 m_SkinHighestBone = -1;
    bool m_SkinBoneRangeKnown = false;
    dynamic_array<Vector2f> m_UV;
    dynamic_array<Vector2f> m_UV1;
    dynamic_array<ColorRGBA32> m_Colors;
    dynamic_array<Vector3f> m_Normals;
    dynamic_array<Vector4f> m_Tangents;
    AABB m_LocalAABB;
    SInt32 m_CollisionVertexCount;
    dynamic_array<UInt32> m_CollisionTriangles;
    UserList m_ObjectUsers;
    List<MeshDependent> m_DependentObjects;
    SInt32 m_Owner;
    VBO* m_VBO;
    // The kit's meshes; between AwakeFromLoadThreaded and AwakeFromLoad the
    // streams cooked on the loading thread (m_HoldsCookedStreams).
    void* m_CookedConvexMesh;
    void* m_CookedTriangleMesh;
    bool m_HoldsCookedStreams;
    friend class ScaledCollisionMesh;
    std::map<ScaledCollisionMesh::Key, std::weak_ptr<ScaledCollisionMesh>> m_ScaledCollisionMeshes;
    UInt32 m_ChannelsInVBO;
    UInt32 m_ChannelsMissingInVBO;
    std::weak_ptr<const InterleavedSource> m_InterleavedSource;
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    bool m_CollisionMeshDirty;
};

// The source unit named by every message the mesh logs.
extern const char* const kMeshSourceUnit;
#define MeshErrorString(message) LogAssertMessageString((message), 0, kMeshSourceUnit, __LINE__, kLogModeError)
