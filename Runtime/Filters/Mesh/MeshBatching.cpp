/*
 * Queues mesh draws that share one channel setup and, on flush, merges neighbouring ones into
 * fewer device draws. AddObject fills the queue, and Flush hands it to RenderMeshBatch, which cuts
 * it into runs in queue order. A run that starts with a static batch index gathers only indices
 * over one shared vertex buffer; other runs transform vertices to world space on the CPU into a
 * chunk of the device's dynamic buffer. A run ends at the first entry that does not fit, and an
 * entry with no partner is drawn by itself. The scratch lists are static and refilled by each run,
 * so runs must not overlap.
 */
#include "Runtime/Filters/Mesh/MeshBatching.h"

#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VFPRoutines.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sections: the batcher - drawing alone - static runs - dynamic runs.

namespace
{
const int kStaticBatchIndexCount = kStaticBatchIndexBytes / 2;

// What a run needs of one entry: its mesh, buffer and submesh.
struct EntryMesh
{
    // A null vbo marks an entry that cannot join a run, so callers test it before they read
    // subMesh. The subMesh pointer refers into the mesh's own submesh list, which must stay
    // unchanged while the entry is in use.
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    const SubMesh* subMesh = nullptr;
    UInt32 missing = 0;
    int subsetIndex = 0;
};

// An index beyond the last submesh uses the last.
int ClampSubset(const Mesh& mesh, int subsetIndex)
{
    // The unsigned comparison catches negative indices too: with 3 submeshes, both 5 and -1 become
    // 2. The mesh must have at least one submesh, because a count of 0 would wrap the limit round
    // to the largest unsigned value.
    const unsigned last = unsigned(mesh.GetSubMeshCount()) - 1u;
    return unsigned(subsetIndex) > last ? int(last) : subsetIndex;
}

EntryMesh ResolveEntry(const BatchEntry& entry, UInt32 passMask)
{
    EntryMesh resolved;
    resolved.mesh = entry.renderer->GetMeshUsed();
    // Returning here leaves vbo null, and it keeps ClampSubset from being called with an empty
    // submesh list.
    if (resolved.mesh == nullptr || resolved.mesh->GetSubMeshCount() == 0)
        return resolved;
    resolved.vbo = resolved.mesh->GetVBO(passMask, resolved.missing);
    resolved.subsetIndex = ClampSubset(*resolved.mesh, entry.subsetIndex);
    resolved.subMesh = &resolved.mesh->GetSubMeshes()[size_t(resolved.subsetIndex)];
    return resolved;
}

int CountBits(UInt32 mask)
{
    return __builtin_popcount(mask);
}

// A strip of n indices makes n - 2 triangles, a list n / 3: 12 indices give 10 or 4. For stitched
// strips the result includes the degenerate triangles, so it can exceed the submeshes' own
// triangle sum.
int PrimitiveCount(int indexCount, bool strip)
{
    return strip ? std::max(indexCount - 2, 0) : indexCount / 3;
}

void DrawAlone(const BatchEntry& entry, const ChannelAssigns& channels)
{
    if (entry.renderer->GetMeshUsed() == nullptr)
        return;
    // The matrix is device state that Render draws with, so it has to be set first.
    SetupObjectMatrix(entry.matrix, entry.transformType);
    entry.renderer->Render(entry.subsetIndex, channels);
}

void DrawAlone(const BatchEntry* entries, int count, const ChannelAssigns& channels)
{
    for (int i = 0; i < count; ++i)
        DrawAlone(entries[i], channels);
}

// Missing build settings count as enabled. Only dynamic runs ask this; static runs merge whatever
// the setting.
bool BatchingEnabled()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings == nullptr || settings->enableDynamicBatching;
}

// ---- Static runs -----------------------------------------------------------------------------

std::vector<UInt16>& StaticBatchIndexBuffer()
{
    static std::vector<UInt16> s_Indices;
    // The capacity is zero only on the first call. DrawStaticRun keeps merged runs below this
    // count, so filling the buffer does not reallocate it.
    if (s_Indices.capacity() == 0)
        s_Indices.reserve(kStaticBatchIndexCount);
    return s_Indices;
}

// Appends a submesh's indices, stitching strips with two degenerate indices
// and keeping each strip's winding; answers its vertex count.
int AppendSubMesh(std::vector<UInt16>& buffer, const Mesh& mesh, int subsetIndex)
{
    const SubMesh& subMesh = mesh.GetSubMeshes()[size_t(subsetIndex)];
    const UInt16* source = mesh.GetSubMeshBuffer16(size_t(subsetIndex));
    // An empty submesh adds no stitching either, and source[0] is not read for it.
    if (subMesh.indexCount == 0)
        return int(subMesh.vertexCount);
    // Example: a strip of 5 indices is padded to 6, and a following strip of 4 adds its 2
    // stitching indices first. Its own indices then start at position 8, an even one, so its
    // triangles keep their facing. The total is 12.
    if (subMesh.isTriStrip && !buffer.empty())
    {
        const UInt16 last = buffer.back();
        buffer.push_back(last);
        buffer.push_back(source[0]);
    }
    // The indices go in unchanged because every submesh of a static run lies in the same vertex
    // buffer.
    buffer.insert(buffer.end(), source, source + subMesh.indexCount);
    if (subMesh.isTriStrip && (subMesh.indexCount & 1) != 0)
    {
        const UInt16 last = buffer.back();
        buffer.push_back(last);
    }
    return int(subMesh.vertexCount);
}

// Draws the static run starting at entries[0]; answers its length.
int DrawStaticRun(const BatchEntry* entries, int count, const ChannelAssigns& channels, const EntryMesh& first)
{
    const UInt32 passMask = channels.GetSourceMask();
    const int batchIndex = entries[0].renderer->GetStaticBatchIndex();
    // An upper bound on the indices written: one padding index for the first submesh, then two
    // stitching and one padding index for each further one. Strips of 5 and 4 indices count as 6 +
    // 7 = 13, while 12 are written. Lists are charged the same although they need no extras.
    int budget = int(first.subMesh->indexCount) + 1;
    int length = 1;
    for (; length < count; ++length)
    {
        const BatchEntry& entry = entries[length];
        const EntryMesh next = ResolveEntry(entry, passMask);
        if (next.vbo == nullptr)
            break;
        budget += int(next.subMesh->indexCount) + 3;
        // The budget counts 16-bit indices, so it is doubled to compare with a size in bytes. The
        // budget already includes the entry under test, which does no harm when that entry is
        // refused because the loop ends there.
        if (budget * 2 >= kStaticBatchIndexBytes || entry.renderer->GetStaticBatchIndex() != batchIndex ||
            next.subMesh->isTriStrip != first.subMesh->isTriStrip || next.vbo != first.vbo ||
            entry.transformType != entries[0].transformType || next.missing != first.missing)
            break;
    }
    if (length == 1)
    {
        DrawAlone(entries[0], channels);
        return 1;
    }

    const int64_t fillStart = GetGfxTicks();
    std::vector<UInt16>& indices = StaticBatchIndexBuffer();
    indices.clear();
    int firstVertex = INT32_MAX, vertexEnd = 0, vertexSum = 0, triangleSum = 0;
    for (int i = 0; i < length; ++i)
    {
        // The run shares the first entry's buffer, so each subset is looked up in the first
        // entry's mesh, clamped as ResolveEntry did it.
        const int subset = ClampSubset(*first.mesh, entries[i].subsetIndex);
        const SubMesh& subMesh = first.mesh->GetSubMeshes()[size_t(subset)];
        vertexSum += AppendSubMesh(indices, *first.mesh, subset);
        // The draw gets the range of vertices it touches as well as their sum. Submeshes covering
        // vertices 0 to 99 and 300 to 349 give a first vertex of 0, an end of 350 (one past the
        // last) and a sum of 150.
        firstVertex = std::min(firstVertex, int(subMesh.firstVertex));
        vertexEnd = std::max(vertexEnd, int(subMesh.firstVertex + subMesh.vertexCount));
        triangleSum += int(subMesh.triangleCount);
    }
    const int64_t fillTicks = GetGfxTicks() - fillStart;

    const BatchEntry& last = entries[length - 1];
    const bool strip = first.mesh->GetSubMeshes()[size_t(ClampSubset(*first.mesh, last.subsetIndex))].isTriStrip;
    // One matrix serves the whole run. The loop above compares transform types but not matrices,
    // so entries with the same static batch index are expected to share a matrix.
    SetupObjectMatrix(last.matrix, last.transformType);
    first.vbo->DrawCustomIndexed(channels, indices.data(), int(indices.size()), strip, triangleSum, firstVertex,
                                 vertexEnd, vertexSum, first.missing);
    if (g_GfxDevice != nullptr)
        g_GfxDevice->GetStats().AddBatch(length, PrimitiveCount(int(indices.size()), strip), vertexSum, fillTicks);
    return length;
}

// ---- Dynamic runs ----------------------------------------------------------------------------

// Where each channel of a vertex starts and how far the next vertex's is.
struct VertexSources
{
    const UInt8* channels[kVertexChannelCount] = {};
    int steps[kVertexChannelCount] = {};
};

// The plain loop: channel by channel in channel order, packed.
void TransformVerticesPlain(const VertexSources& source, UInt8* out, const Matrix4x4f& matrix, int vertexCount)
{
    for (int v = 0; v < vertexCount; ++v)
    {
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
        {
            // A channel without a source takes no room in the output; the next one follows
            // directly.
            const UInt8* in = source.channels[channel];
            if (in == nullptr)
                continue;
            in += size_t(v) * size_t(source.steps[channel]);
            const int size = GetVertexChannelSize(channel);
            if (channel != kVertexChannelVertex && channel != kVertexChannelNormal && channel != kVertexChannelTangent)
            {
                std::memcpy(out, in, size_t(size));
                out += size;
                continue;
            }
            Vector3f value;
            std::memcpy(&value, in, sizeof value);
            // Positions take the full matrix, translation included; normals and tangents are
            // directions and must not be moved by it.
            value = channel == kVertexChannelVertex ? matrix.MultiplyPoint3(value) : matrix.MultiplyVector3(value);
            std::memcpy(out, &value, sizeof value);
            // The tangent's w is copied as it is.
            if (channel == kVertexChannelTangent)
                std::memcpy(out + 12, in + 12, 4);
            out += size;
        }
    }
}

// Interleaved sources with one stride go through the device's strided
// routines when the words copied unchanged (colour and texture coordinates)
// lie in one block and a tangent never comes without a normal.
void TransformVerticesStrided(const VertexSources& source, UInt8* out, const Matrix4x4f& matrix, int vertexCount,
                              int stride)
{
    // Each table is indexed by the number of 32-bit words copied unchanged per vertex, from 0 to
    // 5, so the order of the entries matters.
    static const TransformVerticesStridedFunction kPositions[6] = {
        s_TransformVertices_Strided_XYZ_0_VFP, s_TransformVertices_Strided_XYZ_1_VFP,
        s_TransformVertices_Strided_XYZ_2_VFP, s_TransformVertices_Strided_XYZ_3_VFP,
        s_TransformVertices_Strided_XYZ_4_VFP, s_TransformVertices_Strided_XYZ_5_VFP};
    static const TransformVerticesStridedFunction kNormals[6] = {
        s_TransformVertices_Strided_XYZN_0_VFP, s_TransformVertices_Strided_XYZN_1_VFP,
        s_TransformVertices_Strided_XYZN_2_VFP, s_TransformVertices_Strided_XYZN_3_VFP,
        s_TransformVertices_Strided_XYZN_4_VFP, s_TransformVertices_Strided_XYZN_5_VFP};
    static const TransformVerticesStridedTangentsFunction kTangents[6] = {
        s_TransformVertices_Strided_XYZNT_0_VFP, s_TransformVertices_Strided_XYZNT_1_VFP,
        s_TransformVertices_Strided_XYZNT_2_VFP, s_TransformVertices_Strided_XYZNT_3_VFP,
        s_TransformVertices_Strided_XYZNT_4_VFP, s_TransformVertices_Strided_XYZNT_5_VFP};

    const UInt8* const* in = source.channels;
    const bool normal = in[kVertexChannelNormal] != nullptr;
    const bool tangent = in[kVertexChannelTangent] != nullptr;
    const bool color = in[kVertexChannelColor] != nullptr;
    const bool uv = in[kVertexChannelUV] != nullptr;
    const bool uv2 = in[kVertexChannelUV2] != nullptr;
    // The routines take a single copy pointer and a word count. Colour with the second texture
    // coordinates but without the first is not one block, so it goes to the plain loop.
    const bool oneBlock = !(color && uv2 && !uv);
    if (stride == 0 || !oneBlock || (tangent && !normal))
    {
        TransformVerticesPlain(source, out, matrix, vertexCount);
        return;
    }
    // Colour is one word and each texture coordinate set two: colour with one set gives 3 and
    // picks the routines with a 3 in their name, and all three channels give 5, the last table
    // entry.
    const int words = (color ? 1 : 0) + (uv ? 2 : 0) + (uv2 ? 2 : 0);
    // The block starts at the first channel present, in the order colour, first set, second set.
    // With none present the pointer is null and the word count 0.
    const UInt8* copySource = color ? in[kVertexChannelColor] : uv ? in[kVertexChannelUV] : in[kVertexChannelUV2];
    const UInt8* begin = in[kVertexChannelVertex];
    const UInt8* end = begin + size_t(vertexCount) * size_t(stride);
    if (tangent)
        kTangents[words](begin, end, copySource, matrix, out, stride, in[kVertexChannelTangent]);
    else if (normal)
        kNormals[words](begin, end, copySource, matrix, out, stride);
    else
        kPositions[words](begin, end, copySource, matrix, out, stride);
}

// out[i] = indices[i] + rebase, wrapping at 16 bits as the index type does;
// eight at a time on x86.
void RebaseIndices(const UInt16* indices, UInt32 count, int rebase, UInt16* out)
{
    UInt32 i = 0;
#if defined(__SSE2__)
    // Cutting the offset to 16 bits changes nothing in the result, since the sum wraps at 16 bits
    // anyway. This is also how a negative rebase works.
    const __m128i offset = _mm_set1_epi16(short(rebase));
    for (; i + 8 <= count; i += 8)
    {
        // Submesh indices can start at any 16-bit boundary, so the unaligned load and store are
        // needed.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(block, offset));
    }
#endif
    // Finishes what the blocks of eight leave over: of 20 indices, 16 are done above and 4 here.
    // Without SSE2 it does them all.
    for (; i < count; ++i)
        out[i] = UInt16(indices[i] + rebase);
}

// Appends one object's vertices in world space and its indices rebased
// after the vertices already in the batch. The vertices are read from the
// object's buffer, as the run resolved it.
void CopyObjectToBatch(UInt8*& vertexOut, UInt16*& indexOut, int& vertexCount, int& indexCount,
                       const BatchEntry& entry, const EntryMesh& resolved, const ChannelAssigns& channels,
                       int stride)
{
    const UInt32 passMask = channels.GetSourceMask();
    VBO* vbo = resolved.vbo;
    if (vbo == nullptr)
        return;
    VertexStreams streams;
    // sourceStride is the layout of the mesh's buffer, with 0 meaning that each channel is packed
    // in an array of its own; stride is the layout of the batch being written. The two may differ.
    const int sourceStride = vbo->MapVertexStreamsForRead(streams);
    const SubMesh& subMesh = *resolved.subMesh;
    const UInt16* indices = resolved.mesh->GetSubMeshBuffer16(size_t(resolved.subsetIndex));

    UInt16* const indexStart = indexOut;
    const int base = vertexCount;
    // Takes the submesh's own start out and puts the batch position in. With 40 vertices already
    // in the batch and a submesh starting at vertex 100, the rebase is -60, and index 100 becomes
    // 40.
    const int rebase = base - int(subMesh.firstVertex);
    if (subMesh.isTriStrip && base != 0 && subMesh.indexCount > 0)
    {
        // The index already in the batch was rebased when it was written, so only the new strip's
        // first index gets the offset.
        const UInt16 previous = indexOut[-1];
        *indexOut++ = previous;
        *indexOut++ = UInt16(indices[0] + rebase);
    }
    RebaseIndices(indices, subMesh.indexCount, rebase, indexOut);
    indexOut += subMesh.indexCount;
    // Padding to an even length makes the next strip start at an even position, which keeps its
    // winding.
    if (subMesh.isTriStrip && (subMesh.indexCount & 1) != 0)
    {
        const UInt16 last = indexOut[-1];
        *indexOut++ = last;
    }

    VertexSources source;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        const UInt32 bit = 1u << channel;
        if ((passMask & bit) == 0)
            continue;
        if (streams.channels[channel] == nullptr)
        {
            PrintfConsole("chns: %d req: %d\n", int(bit), int(passMask));
            continue;
        }
        const int step = sourceStride != 0 ? sourceStride : GetVertexChannelSize(channel);
        source.steps[channel] = step;
        // Moves to the submesh's first vertex, so the transform counts from 0, in step with the
        // rebased indices.
        source.channels[channel] =
            static_cast<const UInt8*>(streams.channels[channel]) + size_t(subMesh.firstVertex) * size_t(step);
    }
    if (source.channels[kVertexChannelVertex] != nullptr)
        TransformVerticesStrided(source, vertexOut, entry.matrix, int(subMesh.vertexCount), sourceStride);
    // The transform reads through the mapped pointers, so the buffer is released only after it.
    vbo->UnmapVertexStreams();

    vertexOut += size_t(stride) * subMesh.vertexCount;
    // Measured from the write pointer, so stitching and padding indices are counted too.
    indexCount += int(indexOut - indexStart);
    vertexCount += int(subMesh.vertexCount);
}

// The run's entries as resolved while the run was built, so that each
// renderer's mesh, buffer and submesh are looked up once. Main thread only;
// a run never starts another, so one buffer serves every run.
std::vector<EntryMesh>& DynamicRunMeshes()
{
    static std::vector<EntryMesh> s_Meshes;
    return s_Meshes;
}

int DrawDynamicRun(const BatchEntry* entries, int count, const ChannelAssigns& channels, const EntryMesh& first)
{
    const UInt32 passMask = channels.GetSourceMask();
    const int channelCount = CountBits(passMask);
    int indexBudget = int(first.subMesh->indexCount) + 1;
    // The vertex limit is weighed by channels and applies to each object, not to the run's sum:
    // 300 vertices with 3 channels weigh 900. Requiring missing to be 0 here, and equal for later
    // entries, means that no batched entry has a missing channel.
    if (first.missing != 0 || !BatchingEnabled() ||
        int(first.subMesh->vertexCount) * channelCount > kMaxBatchedChannelVertices ||
        indexBudget > kMaxDynamicBatchIndices)
    {
        DrawAlone(entries[0], channels);
        return 1;
    }
    // Kept parallel to the entries: run[i] belongs to entries[i], which the copy loop relies on.
    std::vector<EntryMesh>& run = DynamicRunMeshes();
    run.clear();
    run.push_back(first);
    int vertexBudget = int(first.subMesh->vertexCount);
    int length = 1;
    for (; length < count; ++length)
    {
        const BatchEntry& entry = entries[length];
        const EntryMesh next = ResolveEntry(entry, passMask);
        // The first entry passed the 16-bit and static index tests in RenderMeshBatch; later ones
        // are tested here. A refused entry is not lost: the caller starts its next run with it.
        if (next.vbo == nullptr || !next.mesh->Uses16BitIndices() ||
            int(next.subMesh->vertexCount) * channelCount > kMaxBatchedChannelVertices ||
            indexBudget + int(next.subMesh->indexCount) + 3 > kMaxDynamicBatchIndices ||
            entry.renderer->GetStaticBatchIndex() != 0 || next.subMesh->isTriStrip != first.subMesh->isTriStrip ||
            entry.transformType != entries[0].transformType || next.missing != first.missing)
            break;
        // Grows only once the entry is accepted, because these sums become the size of the chunk.
        // The 3 covers two stitching indices and one padding index, as in static runs.
        indexBudget += int(next.subMesh->indexCount) + 3;
        vertexBudget += int(next.subMesh->vertexCount);
        run.push_back(next);
    }
    if (length == 1 || g_GfxDevice == nullptr)
    {
        DrawAlone(entries, length, channels);
        return length;
    }

    const bool strip = first.subMesh->isTriStrip != 0;
    DynamicVBO& dynamicVBO = g_GfxDevice->GetDynamicVBO();
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // The budgets are upper bounds, needed before anything is written; ReleaseChunk later gets the
    // counts really used. If no chunk is available, the whole run is still drawn, object by
    // object.
    if (!dynamicVBO.GetChunk(passMask, UInt32(vertexBudget), UInt32(indexBudget),
                             strip ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles,
                             &vertexData, &indexData))
    {
        DrawAlone(entries, length, channels);
        return length;
    }
    const int64_t fillStart = GetGfxTicks();
    // Size of one packed vertex with just the pass's channels, and the distance the write pointer
    // moves per vertex.
    const int stride = GetVertexStride(passMask);
    UInt8* vertexOut = static_cast<UInt8*>(vertexData);
    UInt16* indexOut = static_cast<UInt16*>(indexData);
    int vertexCount = 0, indexCount = 0, triangleSum = 0;
    for (int i = 0; i < length; ++i)
    {
        const EntryMesh& resolved = run[size_t(i)];
        CopyObjectToBatch(vertexOut, indexOut, vertexCount, indexCount, entries[i], resolved, channels,
                          stride);
        triangleSum += int(resolved.subMesh->triangleCount);
    }
    const int64_t fillTicks = GetGfxTicks() - fillStart;
    dynamicVBO.ReleaseChunk(UInt32(vertexCount), UInt32(indexCount));

    // The copied normals carry the scale: the device renormalises them.
    int transformType = entries[length - 1].transformType;
    if ((transformType & UniformScale) != 0)
        transformType = (transformType & ~UniformScale) | NonUniformScale;
    Matrix4x4f identity;
    // The vertices are already in world space, so an entry's own matrix would transform them a
    // second time.
    identity.SetIdentity();
    SetupObjectMatrix(identity, transformType);
    dynamicVBO.DrawChunk(channels, triangleSum);
    g_GfxDevice->GetStats().AddBatch(length, PrimitiveCount(indexCount, strip), vertexCount, fillTicks);
    return length;
}

std::unique_ptr<DynamicBatcher> CreateMeshDynamicBatcher(int capacity)
{
    return std::unique_ptr<DynamicBatcher>(new MeshDynamicBatcher());
}
} // namespace

// ---- The batcher ------------------------------------------------------------------------------

void MeshDynamicBatcher::AddObject(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels,
                                   const VisibleNode& node, int transformType)
{
    // Channel sets are compared by address, not by content, and the pointer is kept, so the object
    // must live until the flush. Flushing comes first because the queued entries must be drawn
    // with the old channels.
    if (&channels != m_Channels)
    {
        Flush();
        m_Channels = &channels;
    }
    // Generated texture coordinates would be computed from the batch's world-space positions and
    // normals instead of the object's own, so such objects are drawn with their own matrix. They
    // are drawn at once, ahead of entries still queued.
    const bool texGen = g_GfxDevice != nullptr &&
                        (g_GfxDevice->AnyTexGenFromPositions() || g_GfxDevice->AnyTexGenFromNormals());
    if (texGen || renderer.GetRendererType() != kRendererMesh)
    {
        SetupObjectMatrix(node.worldMatrix, transformType);
        renderer.Render(subsetIndex, channels);
        return;
    }
    // Static casts check nothing at run time; the renderer type test above is what makes them
    // valid.
    MeshRenderer* meshRenderer = static_cast<MeshRenderer*>(static_cast<Renderer*>(&renderer));
    m_Entries.push_back(BatchEntry{node.worldMatrix, meshRenderer, subsetIndex, transformType});
}

void MeshDynamicBatcher::Flush()
{
    // With an empty queue neither branch runs, so m_Channels may be null here, as it is when
    // AddObject flushes before its first entry.
    if (m_Entries.size() == 1)
        DrawAlone(m_Entries[0], *m_Channels);
    else if (m_Entries.size() > 1)
        RenderMeshBatch(m_Entries.data(), int(m_Entries.size()), *m_Channels);
    m_Entries.clear();
    m_Channels = nullptr;
}

void RenderMeshBatch(const BatchEntry* entries, int count, const ChannelAssigns& channels)
{
    const UInt32 passMask = channels.GetSourceMask();
    int i = 0;
    while (i < count)
    {
        // Resolved once and passed on, so the run functions need not look up the first entry
        // again.
        const EntryMesh first = ResolveEntry(entries[i], passMask);
        // Without a mesh or buffer there is nothing to draw; 32-bit indices
        // cannot go into a 16-bit batch: drawn alone.
        if (first.vbo == nullptr || !first.mesh->Uses16BitIndices())
        {
            DrawAlone(entries[i], channels);
            ++i;
            continue;
        }
        // The first entry decides the kind of run. Both functions return at least 1, even when
        // they merge nothing, so the loop always moves forward.
        if (entries[i].renderer->GetStaticBatchIndex() != 0)
            i += DrawStaticRun(entries + i, count - i, channels, first);
        else
            i += DrawDynamicRun(entries + i, count - i, channels, first);
    }
}

void InstallMeshDynamicBatcher()
{
    // Each call of the factory returns a new batcher, which the caller owns.
    SetDynamicBatcherFactory(&CreateMeshDynamicBatcher);
}
