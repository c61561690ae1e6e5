// The edits of Mesh: channel setters, indices and submeshes, clearing,
// recalculation, re-stripping, reading triangles back and baked copies.
// Each keeps the mesh's invariants, sets what changed for the next upload
// and tells the users; a refused edit logs and leaves the mesh as it was.

#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Filters/Mesh/VertexMath.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{

const char* const kTrianglesNullMessage = "failed setting triangles. triangles is NULL";
const char* const kSetSubmeshOutOfBoundsMessage = "Failed setting triangles. Submesh index is out of bounds.";
const char* const kNotMultipleOf3Message =
    "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.";
const char* const kIndicesOutOfBoundsMessage =
    "Failed setting triangles. Some indices are referencing out of bounds vertices.";
const char* const kGetSubmeshOutOfBoundsMessage = "Failed getting triangles. Submesh index is out of bounds.";

// An empty channel stays empty, since that means the mesh doesn't have it. Otherwise new vertices
// get the padding, and shrinking cuts the tail.
template <class T>
void ResizePadded(dynamic_array<T>& channel, size_t count, const T& padding)
{
    if (!channel.empty())
        channel.resize_initialized(count, padding);
}

template <class T>
void ResizeRepeatingLast(dynamic_array<T>& channel, size_t count)
{
    if (!channel.empty())
    {
        // Copied by value, because the resize may move the storage that back() refers to.
        const T last = channel.back();
        channel.resize_initialized(count, last);
    }
}

void InsertZeroBytes(dynamic_array<UInt8>& buffer, size_t position, size_t count)
{
    const size_t oldSize = buffer.size();
    buffer.resize_uninitialized(oldSize + count);
    // The tail moves before the gap is zeroed, and the ranges may overlap, hence memmove. With 10
    // bytes, position 4 and count 2, bytes 4 to 9 move to 6 to 11, and 4 and 5 become zero.
    std::memmove(buffer.data() + position + count, buffer.data() + position, oldSize - position);
    std::memset(buffer.data() + position, 0, count);
}

void EraseBytes(dynamic_array<UInt8>& buffer, size_t position, size_t count)
{
    // Position plus count must not exceed the buffer's size, or the unsigned length of the tail
    // would wrap round.
    std::memmove(buffer.data() + position, buffer.data() + position + count, buffer.size() - position - count);
    buffer.resize_uninitialized(buffer.size() - count);
}

// Converts between index widths in either direction. Narrowing drops the high bits, so
// SetIndicesComplex checks the values against the vertex count before it copies.
template <class Destination, class Source>
void CopyIndices(Destination* destination, const Source* source, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = Destination(source[i]);
}

// The submesh's indices at the buffer's width, one by one.
template <class Visit>
void ForEachIndex(const UInt8* buffer, const SubMesh& submesh, bool sixteenBit, Visit visit)
{
    // firstByte is an offset in bytes, so it is added before the cast to the index type. The
    // visitor receives 32-bit values whichever width is stored.
    if (sixteenBit)
    {
        const UInt16* indices = reinterpret_cast<const UInt16*>(buffer + submesh.firstByte);
        for (UInt32 i = 0; i < submesh.indexCount; ++i)
            visit(UInt32(indices[i]));
    }
    else
    {
        const UInt32* indices = reinterpret_cast<const UInt32*>(buffer + submesh.firstByte);
        for (UInt32 i = 0; i < submesh.indexCount; ++i)
            visit(indices[i]);
    }
}

} // namespace

// ---- Vertices and channels ---------------------------------------------------------------

bool Mesh::SetVertices(const Vector3f* vertices, size_t count)
{
    bool indicesChanged = false;
    // A new vertex count has to pass the size limit and still cover the indices in use, and it
    // resizes the other channels as well. With an unchanged count the positions are just
    // overwritten.
    if (count != m_Vertices.size())
    {
        if (count > kMeshMaxVertexCount)
        {
            MeshErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
            return false;
        }
        // With no new indices given, this tests those already in the mesh. To shrink a mesh, its
        // triangles must therefore be reduced before its vertices.
        if (!CheckIndices(count, nullptr, 0, 0))
        {
            MeshErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                            "referenced by the triangles array.");
            return false;
        }
        // Read before the assignment, since bounds are recomputed here only when the mesh had no
        // vertices before. After other position changes it is up to the caller to ask for
        // RecalculateBounds.
        const bool wasEmpty = m_Vertices.empty();
        ResizeChannelsForVertexCount(count);
        m_Vertices.assign(vertices, vertices + count);
        if (wasEmpty)
            RecalculateBounds();
        indicesChanged = true;
    }
    else if (count != 0)
    {
        std::memcpy(m_Vertices.data(), vertices, count * sizeof(Vector3f));
    }
    SetChannelsDirty(true, indicesChanged);
    MarkCollisionDirty();
    return true;
}

// Keeps each channel in use as long as the vertex array. Going from 3 to 5 vertices, the two new
// ones get zero UVs and white, and they repeat vertex 2's normal, tangent and bone weights.
void Mesh::ResizeChannelsForVertexCount(size_t count)
{
    ResizePadded(m_UV, count, Vector2f(0.0f, 0.0f));
    ResizePadded(m_UV1, count, Vector2f(0.0f, 0.0f));
    ResizePadded(m_Colors, count, ColorRGBA32(255, 255, 255, 255));
    ResizeRepeatingLast(m_Skin, count);
    ResizeRepeatingLast(m_Tangents, count);
    ResizeRepeatingLast(m_Normals, count);
    if (!m_Skin.empty())
        DropSkinCaches();
}

template <class T>
bool Mesh::SetChannel(dynamic_array<T>& channel, const T* values, size_t count, bool treatNullAsEmpty,
                      const char* message)
{
    // A count of zero removes the channel. A null pointer with a nonzero count does so only if the
    // caller allows it, and is otherwise refused below along with a wrong count.
    if (count == 0 || (treatNullAsEmpty && values == nullptr))
    {
        channel.clear();
        return true;
    }
    if (count != m_Vertices.size() || values == nullptr)
    {
        MeshErrorString(message);
        return false;
    }
    channel.assign(values, values + count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    return SetChannel(m_Normals, normals, count, true,
                      "Mesh.normals is out of bounds. The supplied array needs to be the same size as the "
                      "Mesh.vertices array.");
}

bool Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    // Unlike the other channels, tangents pass false here: a null array with a nonzero count is
    // logged and refused instead of clearing the channel.
    return SetChannel(m_Tangents, tangents, count, false,
                      "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the "
                      "Mesh.vertices array.");
}

bool Mesh::SetUVs(const Vector2f* uv, size_t count)
{
    return SetChannel(m_UV, uv, count, true,
                      "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                      "array.");
}

bool Mesh::SetUVs1(const Vector2f* uv, size_t count)
{
    return SetChannel(m_UV1, uv, count, true,
                      "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                      "array.");
}

namespace
{
const char kColorsOutOfBounds[] =
    "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
}

bool Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    return SetChannel(m_Colors, colors, count, true, kColorsOutOfBounds);
}

bool Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    // Null or empty input clears the channel by way of SetColors32, so the loop below can rely on
    // a valid array.
    if (colors == nullptr || count == 0)
        return SetColors32(nullptr, 0);
    if (count != m_Vertices.size())
    {
        MeshErrorString(kColorsOutOfBounds);
        return false;
    }
    // Converted straight into the channel, which keeps its storage: a mesh
    // recoloured every frame allocates nothing.
    m_Colors.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        m_Colors[i] = ColorRGBA32::FromColorRGBAf(colors[i]);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    if (count == 0)
    {
        m_Skin.clear();
        // The caches go with the weights in both branches, since they belong to the old skin.
        DropSkinCaches();
        return true;
    }
    if (count != m_Vertices.size() || weights == nullptr)
    {
        MeshErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                        "Mesh.vertices array.");
        return false;
    }
    m_Skin.assign(weights, weights + count);
    DropSkinCaches();
    SetChannelsDirty(false, false);
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* bindPoses, size_t count)
{
    m_BindPose.assign(bindPoses, bindPoses + count);
}

// ---- Indices and submeshes ------------------------------------------------------------------

bool Mesh::SetIndicesComplex(const void* indices, size_t count, size_t submesh, int flags)
{
    // Every check comes before the first write, so a refused call leaves buffer and submeshes
    // alone. After that the order matters: resize the submesh's bytes, move the later submeshes'
    // offsets, write the indices, then derive bounds and collision from them.
    const bool strip = (flags & kMeshIndicesStrip) != 0;
    const bool input16 = (flags & kMeshIndices16Bit) != 0;
    if (count != 0 && indices == nullptr)
    {
        MeshErrorString(kTrianglesNullMessage);
        return false;
    }
    if (submesh >= m_SubMeshes.size())
    {
        MeshErrorString(kSetSubmeshOutOfBoundsMessage);
        return false;
    }
    // Only lists need whole triples; a strip may have any length.
    if (!strip && count % 3 != 0)
    {
        MeshErrorString(kNotMultipleOf3Message);
        return false;
    }
    // The input is read at its own width, which may differ from the width the buffer stores.
    if (!CheckIndices(m_Vertices.size(), indices, count, input16 ? kMeshIndices16Bit : 0))
    {
        MeshErrorString(kIndicesOutOfBoundsMessage);
        return false;
    }

    // The reference stays valid throughout, because the submesh array itself is not resized below.
    SubMesh& target = m_SubMeshes[submesh];
    const size_t elementSize = GetIndexElementSize();
    const size_t oldBytes = size_t(target.indexCount) * elementSize;
    const size_t newBytes = count * elementSize;
    // Only the length matters here, since the submesh's whole range is rewritten below; the bytes
    // of later submeshes shift intact. Going from 6 to 9 indices at 16 bits, 12 bytes become 18,
    // so 6 are inserted at firstByte + 12.
    if (newBytes > oldBytes)
        InsertZeroBytes(m_IndexBuffer, target.firstByte + oldBytes, newBytes - oldBytes);
    else if (newBytes < oldBytes)
        EraseBytes(m_IndexBuffer, target.firstByte, oldBytes - newBytes);
    target.indexCount = UInt32(count);
    target.isTriStrip = strip ? 1 : 0;
    // Submeshes lie back to back in the buffer, so each later start follows from the one before: a
    // submesh at byte 0 with 9 16-bit indices puts the next at 18.
    for (size_t j = submesh + 1; j < m_SubMeshes.size(); ++j)
        m_SubMeshes[j].firstByte = m_SubMeshes[j - 1].firstByte + m_SubMeshes[j - 1].indexCount * UInt32(elementSize);

    // Taken only after the resize, which may have moved the buffer's storage.
    UInt8* destination = m_IndexBuffer.data() + target.firstByte;
    if (m_Use16BitIndices)
    {
        UInt16* out = reinterpret_cast<UInt16*>(destination);
        if (input16)
            CopyIndices(out, static_cast<const UInt16*>(indices), count);
        else
            CopyIndices(out, static_cast<const UInt32*>(indices), count);
        target.triangleCount = UInt32(strip ? CountTrianglesInStrip(out, count) : count / 3);
    }
    else
    {
        UInt32* out = reinterpret_cast<UInt32*>(destination);
        if (input16)
            CopyIndices(out, static_cast<const UInt16*>(indices), count);
        else
            CopyIndices(out, static_cast<const UInt32*>(indices), count);
        target.triangleCount = UInt32(strip ? CountTrianglesInStrip(out, count) : count / 3);
    }

    // Reads the indices back from the buffer, so it must follow the copy.
    RecalculateSubMeshBounds(target, true);
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyDependentsOfBounds();
    // The collision list is rebuilt from all submeshes and not just this one, so the offsets and
    // indices have to be final by now.
    if (flags & kMeshIndicesRebuildCollision)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

bool Mesh::SetTriangles(const UInt32* indices, size_t count, size_t submesh, bool strip)
{
    return SetIndicesComplex(indices, count, submesh, kMeshIndicesRebuildCollision | (strip ? kMeshIndicesStrip : 0));
}

bool Mesh::SetIndices16(const UInt16* indices, size_t count, size_t submesh, bool strip)
{
    return SetIndicesComplex(indices, count, submesh,
                             kMeshIndices16Bit | kMeshIndicesRebuildCollision | (strip ? kMeshIndicesStrip : 0));
}

void Mesh::RecalculateSubMeshBounds(SubMesh& submesh, bool withVertexRange) const
{
    // Without indices, the minimum and maximum below would keep their starting values and give a
    // meaningless range.
    if (submesh.indexCount == 0)
    {
        if (withVertexRange)
        {
            submesh.firstVertex = 0;
            submesh.vertexCount = 0;
        }
        submesh.localAABB = AABB();
        return;
    }
    // The extremes start the wrong way round so that the first index replaces both.
    UInt32 lowest = 0xFFFFFFFFu, highest = 0;
    MinMaxAABB box;
    const size_t vertexCount = m_Vertices.size();
    ForEachIndex(m_IndexBuffer.data(), submesh, m_Use16BitIndices != 0, [&](UInt32 index) {
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
        // An index past the vertices is left out of the box but still counts towards the vertex
        // range.
        if (index < vertexCount)
            box.Encapsulate(m_Vertices[index]);
    });
    if (withVertexRange)
    {
        submesh.firstVertex = lowest;
        // The range is inclusive, and it counts unused vertices in between: indices 4, 5 and 7
        // give firstVertex 4 and vertexCount 4.
        submesh.vertexCount = highest - lowest + 1;
    }
    // With no vertices the box never took in a point, so a default one is stored instead of
    // converting it.
    submesh.localAABB = vertexCount != 0 ? AABB(box) : AABB();
}

bool Mesh::SetSubMeshCount(size_t count)
{
    // The count comes from scripts: each submesh is a record of its own.
    if (count > kMeshMaxSubMeshCount)
    {
        MeshErrorString(FormatString("Mesh.subMeshCount %zu is out of range: a mesh takes at most %u submeshes.",
                                     count, unsigned(kMeshMaxSubMeshCount)));
        return false;
    }
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return true;
    }
    if (count < m_SubMeshes.size())
    {
        // Cutting the buffer where the first dropped submesh starts removes its indices and those
        // of all later ones, as submeshes lie in order. The minimum keeps a start beyond the end
        // from growing the buffer.
        m_IndexBuffer.resize_uninitialized(std::min<size_t>(m_SubMeshes[count].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(count);
        return true;
    }
    while (m_SubMeshes.size() < count)
    {
        SubMesh appended;
        // A new submesh is empty and starts at the end of the buffer, which is where
        // SetIndicesComplex later inserts its indices.
        appended.firstByte = UInt32(m_IndexBuffer.size());
        m_SubMeshes.push_back(appended);
    }
    return true;
}

// ---- Clearing and recalculation ---------------------------------------------------------------

void Mesh::Clear()
{
    // One empty submesh remains, so triangles can be set on submesh 0 straight away. The bind
    // poses are not touched.
    m_SubMeshes.assign(1, SubMesh());
    m_Use16BitIndices = 1;
    m_IndexBuffer.clear();
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    m_Normals.clear();
    m_Skin.clear();
    DropSkinCaches();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    SetChannelsDirty(true, true);
    MarkCollisionDirty();
}

void Mesh::RecalculateBounds()
{
    MinMaxAABB box;
    for (const Vector3f& position : m_Vertices)
        box.Encapsulate(position);
    // The submeshes' vertex ranges depend on indices alone, so they are left as they are. A
    // submesh's box covers just the vertices it refers to, while the mesh's box takes in every
    // vertex.
    for (SubMesh& submesh : m_SubMeshes)
        RecalculateSubMeshBounds(submesh, false);
    SetBounds(m_Vertices.empty() ? AABB() : AABB(box));
}

void Mesh::RecalculateNormals()
{
    const size_t vertexCount = m_Vertices.size();
    m_Normals.resize_uninitialized(vertexCount);
    if (vertexCount != 0)
    {
        dynamic_array<UInt32> triangles;
        // All submeshes go into one list with strips unrolled, so a vertex shared by two submeshes
        // is worked out from the triangles of both.
        GetTriangles(triangles);
        CalculateNormals(m_Vertices.data(), triangles.data(), vertexCount, triangles.size() / 3, m_Normals.data());
    }
    SetChannelsDirty(true, false);
}

void Mesh::Optimize()
{
    RecalculateBounds();
    dynamic_array<UInt32> triangles, strip;
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        // Strips are already in the wanted form, and an empty submesh has nothing to convert.
        if (m_SubMeshes[i].isTriStrip != 0 || m_SubMeshes[i].indexCount == 0)
            continue;
        GetTriangles(triangles, i);
        // If no strip can be made, the submesh simply stays a list. Otherwise SetIndicesComplex
        // may resize this submesh's range and shift the later ones, which is harmless here because
        // each submesh is read only when its turn comes.
        if (Stripify(triangles.data(), triangles.size(), strip))
            SetIndicesComplex(strip.data(), strip.size(), i, kMeshIndicesStrip | kMeshIndicesRebuildCollision);
    }
    SetChannelsDirty(false, true);
}

// ---- Reading triangles back ------------------------------------------------------------------

void Mesh::AppendTriangles(dynamic_array<UInt32>& out, size_t submesh) const
{
    // Adds to what out already holds, which lets GetTriangles gather all submeshes by calling this
    // in a loop. An index out of range is logged and adds nothing.
    if (submesh >= m_SubMeshes.size())
    {
        MeshErrorString(kGetSubmeshOutOfBoundsMessage);
        return;
    }
    const SubMesh& source = m_SubMeshes[submesh];
    if (source.isTriStrip != 0)
    {
        // The stored width picks the typed buffer, and the unrolled triangles come out as 32-bit
        // indices either way.
        if (m_Use16BitIndices)
            Destripify(GetSubMeshBuffer16(submesh), source.indexCount, out);
        else
            Destripify(GetSubMeshBuffer32(submesh), source.indexCount, out);
        return;
    }
    out.reserve(out.size() + source.indexCount);
    ForEachIndex(m_IndexBuffer.data(), source, m_Use16BitIndices != 0, [&out](UInt32 index) { out.push_back(index); });
}

void Mesh::GetTriangles(dynamic_array<UInt32>& out, size_t submesh) const
{
    out.clear();
    AppendTriangles(out, submesh);
}

void Mesh::GetTriangles(dynamic_array<UInt32>& out) const
{
    // Cleared once, before the loop, so that the submeshes' triangles follow one another in
    // submesh order.
    out.clear();
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
        AppendTriangles(out, i);
}

void Mesh::GetTriangleStrip(dynamic_array<UInt32>& out, size_t submesh) const
{
    out.clear();
    if (submesh >= m_SubMeshes.size())
    {
        MeshErrorString(kGetSubmeshOutOfBoundsMessage);
        return;
    }
    const SubMesh& source = m_SubMeshes[submesh];
    // A list submesh gives an empty result without an error, so callers have to know the submesh
    // is a strip. CombineMeshes calls this only when every instance's submesh is one.
    if (source.isTriStrip != 0)
        ForEachIndex(m_IndexBuffer.data(), source, m_Use16BitIndices != 0, [&out](UInt32 index) { out.push_back(index); });
}

// ---- Baked copies ---------------------------------------------------------------------------------

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const size_t vertexCount = source.m_Vertices.size();
    m_Vertices.resize_uninitialized(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i)
        m_Vertices[i] = matrix.MultiplyPoint3(source.m_Vertices[i]);

    Matrix3x3f normalMatrix;
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale. With
    // a scale of (2, 1, 1), a normal along (1, 1, 0) becomes (0.5, 1, 0), about (0.45, 0.89, 0)
    // once normalized.
    normalMatrix.FromMatrix4x4(matrix).InvertTranspose();
    // Sized from the source's normals and not its vertices, so a source without normals gives a
    // copy without them.
    m_Normals.resize_uninitialized(source.m_Normals.size());
    for (size_t i = 0; i < source.m_Normals.size(); ++i)
        m_Normals[i] = NormalizeSafe(normalMatrix.MultiplyVector3(source.m_Normals[i]));
    m_Tangents.resize_uninitialized(source.m_Tangents.size());
    for (size_t i = 0; i < source.m_Tangents.size(); ++i)
    {
        const Vector4f& tangent = source.m_Tangents[i];
        const Vector3f direction = NormalizeSafe(normalMatrix.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z)));
        m_Tangents[i] = Vector4f(direction.x, direction.y, direction.z, tangent.w);
    }

    // Index width, buffer and submeshes have to be copied together, since firstByte counts bytes
    // at that width.
    m_Use16BitIndices = source.m_Use16BitIndices;
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    // Any skin caches this mesh held were for the weights just replaced.
    DropSkinCaches();
    m_UV = source.m_UV;
    m_UV1 = source.m_UV1;
    m_Colors = source.m_Colors;
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionVertexCount = source.m_CollisionVertexCount;
    m_CollisionTriangles = source.m_CollisionTriangles;
    SetChannelsDirty(true, true);
    MarkCollisionDirty();
}
