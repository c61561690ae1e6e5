/*
 * Creates and destroys meshes, moves them to and from their stored form, checks what was read, and
 * tells other objects when a mesh changes or goes. Transfer reads the fields either plainly or
 * through a CompressedMesh record, and takes the values as they come. AwakeFromLoad then checks
 * ranges and indices before the device buffer is filled from them, clearing a mesh whose geometry
 * does not fit and dropping only the skin when just the bones are wrong. The skin caches and the
 * known bone range are derived from m_Skin on demand, so code that changes m_Skin must call
 * DropSkinCaches. Changes set dirty flags and send messages; users hear them through
 * m_ObjectUsers, dependents through a cleared pointer or a callback.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>

#include <type_traits>

const char* const kMeshSourceUnit = "Runtime/Filters/Mesh/LodMesh.cpp";

// ---- Life cycle ------------------------------------------------------------------------

Mesh::Mesh(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode),
      m_MeshCompression(0),
      m_Use16BitIndices(1),
      m_MeshUsageFlags(0),
      m_SubMeshes(1),
      m_CollisionVertexCount(0),
      m_Owner(0),
      m_VBO(nullptr),
      m_CookedConvexMesh(nullptr),
      m_CookedTriangleMesh(nullptr),
      m_HoldsCookedStreams(false),
      m_ChannelsInVBO(0),
      m_ChannelsMissingInVBO(0),
      m_VerticesDirty(true),
      m_IndicesDirty(true),
      m_CollisionMeshDirty(false)
{
    // Meshes made while no device exists (the data tool, tests, loading
    // before the window) draw nothing until the drawing code gives them one.
    if (g_GfxDevice != nullptr)
        m_VBO = g_GfxDevice->CreateVBO();
}

// The delete message goes out first, then dependents lose their pointers, and only then are the
// cooked meshes and the buffer let go. A user handling the message can therefore still read the
// mesh's arrays and unlink its own node.
Mesh::~Mesh()
{
    // Users drop their reference while the mesh is still whole.
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    // Dependents get no message here: the pointer each one registered is set to null, so none is
    // left pointing at the destroyed mesh.
    for (List<MeshDependent>::iterator it = m_DependentObjects.begin(); it != m_DependentObjects.end();)
    {
        // The iterator steps on before the node's data is used, as in the two notification loops
        // below.
        MeshDependent* dependent = (it++)->GetData();
        if (dependent != nullptr && dependent->meshPointer != nullptr)
            *dependent->meshPointer = nullptr;
    }
    ReleaseCookedMeshes();
    SetSharedVBO(nullptr);
    m_ObjectUsers.clear();
    m_DependentObjects.clear();
}

// The order matters: old skin caches go first, the checks run next, and only then are cooked
// streams taken over and the buffer filled, since those steps rely on arrays that fit each other.
void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The caches and the bone range may describe the skin held before this load.
    // ValidateLoadedSkin would otherwise judge the new skin by the old range.
    DropSkinCaches();
    if ((mode & kAwakeFromMainThreadLoad) != 0)
    {
        // Stored data is untrusted: a mesh whose ranges or indices do not fit
        // its arrays would be read past them by every later operation.
        if (!ValidateLoadedGeometry())
        {
            // Streams cooked on the loading thread were made from the data just refused, so they
            // are released before TakeOverCookedStreams below could adopt them.
            ReleaseCookedMeshes();
            Clear();
        }
        // Runs apart from the geometry check because a bad bone index costs only the skin; the
        // mesh can still be drawn without it.
        ValidateLoadedSkin();
    }
    // Cooked meshes held on a wake without the main-thread load flag may come from earlier
    // contents, so they are marked out of date rather than released here.
    if (HasCookedMeshes() && (mode & kAwakeFromMainThreadLoad) == 0)
        m_CollisionMeshDirty = true;
    if ((mode & 2) != 0)
        TakeOverCookedStreams();
    // On the device before the first draw; later draws only add channels.
    UInt32 missing = 0;
    GetVBO(GetAvailableChannels(), missing);
}

// Adds up the elements in use, not the reserved capacity. The index buffer is already counted in
// bytes, so 300 indices of 16 bits add 600. The skin caches, submesh records, device buffer and
// cooked meshes are not part of the sum.
size_t Mesh::GetRuntimeMemorySize() const
{
    return m_IndexBuffer.size() + m_Vertices.size() * sizeof(Vector3f) + m_Normals.size() * sizeof(Vector3f) +
           m_Tangents.size() * sizeof(Vector4f) + (m_UV.size() + m_UV1.size()) * sizeof(Vector2f) +
           m_Colors.size() * sizeof(ColorRGBA32) + m_Skin.size() * sizeof(BoneInfluence) +
           m_BindPose.size() * sizeof(Matrix4x4f) + m_CollisionTriangles.size() * sizeof(UInt32);
}

// Ownership is the owner's instance ID in m_Owner, which Transfer does not store. Passing the
// returned copy back with the same owner yields that copy again, while another owner gets a new
// one.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_Owner == owner.GetInstanceID())
        return mesh;
    // Outside play the error is only logged; the copy is still made, so callers get a mesh either
    // way.
    if (!IsWorldPlaying())
    {
        LogAssertMessage("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                         "Please use MeshFilter.sharedMesh instead.",
                         0, kMeshSourceUnit, __LINE__, kLogModeError, owner.GetInstanceID());
    }
    Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, &GetKestromDefaultAllocator(), CreateNormal));
    if (mesh != nullptr)
    {
        // CopySerialized does not carry m_Owner over, so the copy must be given its owner
        // explicitly afterwards. Without that, the next call would make yet another copy.
        CopySerialized(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->m_Owner = owner.GetInstanceID();
    }
    else
    {
        copy->SetName(owner.GetName());
        copy->m_Owner = owner.GetInstanceID();
        // Name and owner are set before the empty mesh is woken, so both are in place while
        // AwakeFromLoad runs.
        copy->AwakeFromLoad(kAwakeFromCopy);
    }
    return copy;
}

// ---- Stored form -------------------------------------------------------------------------

// The quantised form exists only in serialized files. Copies in memory
// (per-owner meshes, clones) keep the data exactly: quantising on every copy
// would move a copied mesh by a step each time. The type tree and the data
// tool's sources always name the plain fields.
template <class TransferFunction>
bool Mesh::UsesCompressedForm(TransferFunction& transfer) const
{
    // The flags are asked for only in the two binary transfers; for every other transfer type this
    // branch is not compiled and the answer is false.
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value ||
                  std::is_same<TransferFunction, BinaryWriteTransfer>::value)
        return m_MeshCompression != 0 && (transfer.GetFlags() & kReadWriteFromSerializedFile) != 0;
    else
        return false;
}

// The channels come in as parameters so that both stored forms name the same fields in the same
// order: the plain form passes the members, the compressed form passes empty arrays. A field added
// or moved here changes both.
template <class TransferFunction>
void Mesh::TransferPlainChannels(TransferFunction& transfer, IndexBuffer& indexBuffer, dynamic_array<Vector3f>& vertices,
                                 dynamic_array<BoneInfluence>& skin, dynamic_array<Vector2f>& uv,
                                 dynamic_array<Vector2f>& uv1, dynamic_array<Vector4f>& tangents,
                                 dynamic_array<Vector3f>& normals)
{
    transfer.Transfer(indexBuffer, "m_IndexBuffer", kHiddenMask);
    transfer.Transfer(vertices, "m_Vertices", kHiddenMask);
    transfer.Transfer(skin, "m_Skin", kHiddenMask);
    // The bind poses are stored plainly in both forms.
    transfer.Transfer(m_BindPose, "m_BindPose", kHiddenMask);
    transfer.Transfer(uv, "m_UV", kHiddenMask);
    transfer.Transfer(uv1, "m_UV1", kHiddenMask);
    transfer.Transfer(tangents, "m_Tangents", kHiddenMask);
    transfer.Transfer(normals, "m_Normals", kHiddenMask);
}

// The order of the calls is the stored layout, and some fields must be read before later steps can
// use them.
template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // The index width and the submeshes come before the compressed record because Decompress needs
    // them: the width to refill the index buffer, the submeshes to bound the index count.
    transfer.TransferWithTypeName(m_Use16BitIndices, "m_Use16BitIndices", kIntTypeName, kHiddenMask);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHiddenMask);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHiddenMask);
    // m_MeshCompression is a single byte, so the stream is brought back to its alignment before
    // the arrays follow.
    transfer.Align();

    // Asked only after m_MeshCompression has been transferred: when reading, the level just read
    // from the stream decides which form follows.
    const bool compressed = UsesCompressedForm(transfer);
    if (!compressed)
    {
        TransferPlainChannels(transfer, m_IndexBuffer, m_Vertices, m_Skin, m_UV, m_UV1, m_Tangents, m_Normals);
    }
    else
    {
        // Empty stand-ins under the same names: a compressed mesh stores
        // count 0 for them, and whatever a stream holds there is discarded.
        IndexBuffer indexBuffer;
        dynamic_array<Vector3f> vertices, normals;
        dynamic_array<BoneInfluence> skin;
        dynamic_array<Vector2f> uv, uv1;
        dynamic_array<Vector4f> tangents;
        TransferPlainChannels(transfer, indexBuffer, vertices, skin, uv, uv1, tangents, normals);
    }

    // The record is transferred in both forms and stays empty for a plain mesh, which keeps the
    // sequence of fields the same whatever the compression.
    CompressedMesh compressedMesh;
    transfer.Align();
    // Writing fills the record before it is transferred, reading unpacks it afterwards. Writing
    // leaves the mesh's own arrays as they are.
    if (transfer.IsWriting() && compressed)
        compressedMesh.Compress(*this, m_MeshCompression);
    transfer.Transfer(compressedMesh, "m_CompressedMesh", kHiddenMask);
    if (transfer.IsReading() && compressed)
        compressedMesh.Decompress(*this);

    // The fields from here on are stored plainly in both forms; the compressed record has no
    // channel for colours or collision triangles.
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHiddenMask);
    transfer.Transfer(m_Colors, "m_Colors", kHiddenMask);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", kHiddenMask);
    transfer.TransferWithTypeName(m_CollisionVertexCount, "m_CollisionVertexCount", kIntTypeName, kHiddenMask);
    transfer.TransferWithTypeName(m_MeshUsageFlags, "m_MeshUsageFlags", kIntTypeName, kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)

template <class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    // Values are taken as read. ValidateLoadedGeometry later compares the ranges and counts with
    // the index buffer and the vertices.
    TRANSFER(firstByte);
    TRANSFER(indexCount);
    TRANSFER(isTriStrip);
    TRANSFER(triangleCount);
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(localAABB);
}

// Each array slot is a named field of its own. The order matches the members of the struct, which
// is declared as plain memory, so the two must be changed together.
template <class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.TransferWithTypeName(boneIndex[0], "boneIndex[0]", kIntTypeName);
    transfer.TransferWithTypeName(boneIndex[1], "boneIndex[1]", kIntTypeName);
    transfer.TransferWithTypeName(boneIndex[2], "boneIndex[2]", kIntTypeName);
    transfer.TransferWithTypeName(boneIndex[3], "boneIndex[3]", kIntTypeName);
}

INSTANTIATE_TEMPLATE_TRANSFER(SubMesh)
INSTANTIATE_TEMPLATE_TRANSFER(BoneInfluence)

// ---- Checks of a read mesh -------------------------------------------------------------

namespace
{

// An empty channel means that the mesh lacks it, which is allowed; a channel that is present needs
// exactly one element per vertex.
template <class Channel>
bool ChannelFits(const Channel& channel, size_t vertexCount)
{
    return channel.empty() || channel.size() == vertexCount;
}

} // namespace

// The first problem found stays in the variable and stops the later checks, so one reason is
// logged and each check may rely on those before it.
bool Mesh::ValidateLoadedGeometry()
{
    const size_t vertexCount = m_Vertices.size();
    const char* problem = nullptr;
    if (vertexCount > kMeshMaxVertexCount)
        problem = "it has more than 65535 vertices";
    else if (!ChannelFits(m_Normals, vertexCount) || !ChannelFits(m_Tangents, vertexCount) ||
        !ChannelFits(m_UV, vertexCount) || !ChannelFits(m_UV1, vertexCount) || !ChannelFits(m_Colors, vertexCount) ||
        !ChannelFits(m_Skin, vertexCount))
        problem = "a vertex channel's length differs from the vertex count";

    // The width is held in 64 bits so that the products below cannot wrap. With 0x80000000 indices
    // of 2 bytes, a 32-bit product would be 0 and pass; here it is 0x100000000 and lies past the
    // buffer.
    const uint64_t elementSize = GetIndexElementSize();
    if (problem == nullptr && m_IndexBuffer.size() % elementSize != 0)
        problem = "the index buffer's length is not a whole number of indices";
    uint64_t expectedFirstByte = 0;
    for (size_t i = 0; problem == nullptr && i < m_SubMeshes.size(); ++i)
    {
        const SubMesh& submesh = m_SubMeshes[i];
        const uint64_t end = uint64_t(submesh.firstByte) + uint64_t(submesh.indexCount) * elementSize;
        // Each submesh must start where the one before it ended. With 16-bit indices, a first
        // submesh of 6 indices fills bytes 0 to 11, so the second must have firstByte 12; a gap or
        // an overlap is refused.
        if (submesh.firstByte != expectedFirstByte || end > m_IndexBuffer.size())
            problem = "the submeshes do not tile the index buffer";
        expectedFirstByte = end;
    }
    // A null pointer makes CheckIndices scan the mesh's own buffer. This must pass before
    // CheckLoadedSubMesh, which looks up vertices through these indices.
    if (problem == nullptr && !CheckIndices(vertexCount, nullptr, 0, 0))
        problem = "an index refers past the vertices";
    for (size_t i = 0; problem == nullptr && i < m_SubMeshes.size(); ++i)
        problem = CheckLoadedSubMesh(m_SubMeshes[i]);

    if (problem == nullptr && (m_CollisionVertexCount < 0 || size_t(m_CollisionVertexCount) > vertexCount))
        problem = "the collision vertex count exceeds the vertices";
    for (size_t i = 0; problem == nullptr && i < m_CollisionTriangles.size(); ++i)
    {
        // The cast cannot turn a negative count into a huge limit: the check above has already
        // refused one, and the loop does not run once a problem is set.
        if (m_CollisionTriangles[i] >= UInt32(m_CollisionVertexCount))
            problem = "a collision index refers past the collision vertices";
    }
    if (problem == nullptr)
        return true;
    MeshErrorString(FormatString("The mesh \"%s\" read from its file is damaged (%s); it is cleared.", GetName(), problem));
    return false;
}

// The batcher copies a submesh's vertex range and rebases its indices by its
// first vertex; the device and the draw statistics take its triangle count.
// Stored values must be what the edits would have made of the indices (or,
// for the range, hold them within the vertices).
const char* Mesh::CheckLoadedSubMesh(const SubMesh& submesh) const
{
    // The sum is made in 64 bits, so a large firstVertex cannot wrap round to a small value and
    // pass.
    if (uint64_t(submesh.firstVertex) + submesh.vertexCount > m_Vertices.size())
        return "a submesh's vertex range lies past the vertices";
    if (submesh.indexCount > 0)
    {
        // The range the indices really use is worked out on a copy, leaving the stored record
        // alone. A stored range of first 10 and count 5 holds vertices 10 to 14; indices using 12
        // to 15 give first 12 and count 4, and 16 exceeds 15, so it is refused. A wider stored
        // range is accepted.
        SubMesh used = submesh;
        RecalculateSubMeshBounds(used, true);
        if (used.firstVertex < submesh.firstVertex ||
            uint64_t(used.firstVertex) + used.vertexCount > uint64_t(submesh.firstVertex) + submesh.vertexCount)
            return "a submesh's vertex range does not hold its indices";
    }
    if (submesh.isTriStrip == 0 && submesh.indexCount % 3 != 0)
        return "a triangle list's index count is not a multiple of 3";
    const void* indices = m_IndexBuffer.data() + submesh.firstByte;
    size_t triangles = submesh.indexCount / 3;
    // A strip's count cannot be had from its length, because windows that repeat an index do not
    // count. The strip 0 1 2 2 3 has three windows but one triangle, as 1 2 2 and 2 2 3 are
    // degenerate.
    if (submesh.isTriStrip != 0)
        triangles = m_Use16BitIndices ? CountTrianglesInStrip(static_cast<const UInt16*>(indices), submesh.indexCount)
                                      : CountTrianglesInStrip(static_cast<const UInt32*>(indices), submesh.indexCount);
    if (submesh.triangleCount != triangles)
        return "a submesh's triangle count does not match its indices";
    return nullptr;
}

// Compares the skin with the mesh's own bind poses. A mesh without skin passes even with no bind
// poses.
void Mesh::ValidateLoadedSkin()
{
    SInt32 bone = 0;
    if (SkinFitsBones(m_BindPose.size(), &bone))
        return;
    MeshErrorString(FormatString("The mesh \"%s\" read from its file has bone index %d but %u bind poses; "
                                 "its skin is dropped.",
                                 GetName(), int(bone), unsigned(m_BindPose.size())));
    m_Skin.clear();
    // SkinFitsBones has just recorded the range of the skin that was dropped; kept, it would go on
    // refusing the now empty skin.
    DropSkinCaches();
}

// ---- Queries -----------------------------------------------------------------------------

namespace
{

// An empty range passes for any vertex count, while with no vertices a single index is enough to
// fail.
template <class Index>
bool AllIndicesBelow(const Index* indices, size_t count, size_t vertexCount)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (indices[i] >= vertexCount)
            return false;
    }
    return true;
}

} // namespace

// With a null pointer, count and flags are ignored and the whole buffer is scanned, not one
// submesh.
bool Mesh::CheckIndices(size_t vertexCount, const void* indices, size_t count, int flags) const
{
    if (indices == nullptr)
    {
        if (m_Use16BitIndices)
            return AllIndicesBelow(reinterpret_cast<const UInt16*>(m_IndexBuffer.data()), m_IndexBuffer.size() / 2, vertexCount);
        return AllIndicesBelow(reinterpret_cast<const UInt32*>(m_IndexBuffer.data()), m_IndexBuffer.size() / 4, vertexCount);
    }
    if (flags & kMeshIndices16Bit)
        return AllIndicesBelow(static_cast<const UInt16*>(indices), count, vertexCount);
    return AllIndicesBelow(static_cast<const UInt32*>(indices), count, vertexCount);
}

// The position bit is set even for a mesh without vertices, and tangents are not reported even
// when present, so a caller that wants them must request them itself.
UInt32 Mesh::GetAvailableChannels() const
{
    UInt32 channels = kMeshChannelVertex;
    if (!m_Normals.empty())
        channels |= kMeshChannelNormal;
    if (!m_UV.empty())
        channels |= kMeshChannelUV;
    if (!m_UV1.empty())
        channels |= kMeshChannelUV1;
    if (!m_Colors.empty())
        channels |= kMeshChannelColor;
    return channels;
}

// The result points into m_Skin or a cache, so it holds only until the skin changes or
// DropSkinCaches runs. An empty cache is the sign to build it, which is why a changed skin must
// drop both.
const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return m_Skin.data();
    case 2:
        if (m_CachedSkin2.empty())
        {
            // The new elements start uninitialised; the loop writes each one in full, on the
            // zero-weight path too.
            m_CachedSkin2.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& source = m_Skin[i];
                BoneInfluence2& influence = m_CachedSkin2[i];
                influence.boneIndex[0] = source.boneIndex[0];
                influence.boneIndex[1] = source.boneIndex[1];
                // Two weights of 0 would divide by 0: the first bone takes
                // the vertex whole instead of a NaN position.
                const float sum = source.weight[0] + source.weight[1];
                if (sum == 0.0f)
                {
                    influence.weight[0] = 1.0f;
                    influence.weight[1] = 0.0f;
                    continue;
                }
                // The two kept weights are scaled to add up to 1, making up for the slots left
                // out: 0.6 and 0.2 become 0.75 and 0.25.
                const float inverse = 1.0f / sum;
                influence.weight[0] = source.weight[0] * inverse;
                influence.weight[1] = source.weight[1] * inverse;
            }
        }
        return m_CachedSkin2.data();
    case 1:
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize_uninitialized(m_Skin.size());
            // Only the bone in slot 0 is kept, with no weight, so the vertex follows that bone
            // entirely.
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    default:
        return nullptr;
    }
}

// The range is found once and compared with whatever boneCount each caller passes. Bones 0 to 5
// against a count of 4 fail with 5 in outIndex; against 6 they pass.
bool Mesh::SkinFitsBones(size_t boneCount, SInt32* outIndex)
{
    if (!m_SkinBoneRangeKnown)
    {
        // The starting values 0 and -1 stand for an empty skin, which then fits any count, even 0.
        // The lowest bone can only move below 0, so a negative value means a bad index was found.
        m_SkinLowestBone = 0;
        m_SkinHighestBone = -1;
        for (const BoneInfluence& influence : m_Skin)
        {
            for (SInt32 bone : influence.boneIndex)
            {
                m_SkinLowestBone = std::min(m_SkinLowestBone, bone);
                m_SkinHighestBone = std::max(m_SkinHighestBone, bone);
            }
        }
        m_SkinBoneRangeKnown = true;
    }
    if (m_SkinLowestBone < 0)
    {
        if (outIndex != nullptr)
            *outIndex = m_SkinLowestBone;
        return false;
    }
    if (m_SkinHighestBone >= 0 && size_t(m_SkinHighestBone) >= boneCount)
    {
        if (outIndex != nullptr)
            *outIndex = m_SkinHighestBone;
        return false;
    }
    return true;
}

// The three go together: a cache left behind could have the old vertex count, and a range left
// behind would let SkinFitsBones answer for a skin that is gone.
void Mesh::DropSkinCaches()
{
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_SkinBoneRangeKnown = false;
}

// ---- Users and notifications -------------------------------------------------------------

void Mesh::AddDependentObject(DependentNode& node)
{
    m_DependentObjects.push_back(node);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    for (UserList::iterator it = m_ObjectUsers.begin(); it != m_ObjectUsers.end();)
    {
        // The successor is taken first: the user may unlink itself.
        Object* user = (it++)->GetData();
        // Each user gets fresh message data, so nothing one user writes into it reaches the next.
        MessageData data;
        if (user != nullptr)
            SendMessageToObject(*user, message, data);
    }
}

// Dependents are plain records rather than objects, so they are told through a function pointer,
// and one without a callback is passed over.
void Mesh::NotifyDependentsOfBounds()
{
    for (List<MeshDependent>::iterator it = m_DependentObjects.begin(); it != m_DependentObjects.end();)
    {
        MeshDependent* dependent = (it++)->GetData();
        if (dependent != nullptr && dependent->boundsChanged != nullptr)
            dependent->boundsChanged(*dependent);
    }
}

// The flags only add up: passing false leaves an earlier true in place, so an edit of the indices
// cannot hide a pending change of the vertices.
void Mesh::SetChannelsDirty(bool vertices, bool indices)
{
    m_VerticesDirty = m_VerticesDirty || vertices;
    m_IndicesDirty = m_IndicesDirty || indices;
    // This drops the mesh's weak reference only. Renderers holding the old interleaved copy keep
    // it, and the next request builds a new one from the edited arrays.
    m_InterleavedSource.reset();
    NotifyObjectUsers(kOnDidModifyMesh);
}

// The box is stored before anyone is told, so users and dependents that read it back while
// handling the change get the new one.
void Mesh::SetBounds(const AABB& aabb)
{
    m_LocalAABB = aabb;
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyDependentsOfBounds();
}

void Mesh::MarkCollisionDirty()
{
    // New colliders cook the changed data; the old copies go with their holders.
    LetGoOfScaledCollisionMeshes();
    // Without cooked meshes there is nothing out of date: the first use cooks from the data as it
    // then is.
    if (HasCookedMeshes())
        m_CollisionMeshDirty = true;
}
