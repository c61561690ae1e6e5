/*
 * Merges several mesh instances into one output mesh in two stages. CountTotals first checks every
 * input and works out the exact output sizes without writing, so a refusal leaves the output as it
 * was. CombineMeshes then clears the output, sizes its arrays once and fills them in two passes
 * over the instances, vertices and channels first, then indices and collision triangles. Both
 * passes advance the same running vertex base in the same order, which keeps each instance's
 * indices aligned with its vertices. The counting of strip indices must match the stitching done
 * when they are written.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{

const char* const kCombinerSourceUnit = "Runtime/Filters/Mesh/MeshCombiner.cpp";

void CombinerError(const std::string& message, int line)
{
    LogAssertMessageString(message, 0, kCombinerSourceUnit, line, kLogModeError);
}

// What the checks find before anything is written.
struct CombineTotals
{
    size_t vertices = 0;
    size_t collisionIndices = 0;
    size_t bindPoses = 0;
    // Includes the extra indices that stitch the strips together, not just those of the submeshes.
    size_t stripIndices = 0;
    size_t listIndices = 0;
    bool listOutput = false;
    bool hasNormals = false, hasTangents = false, hasUV = false, hasUV1 = false, hasColors = false, hasSkin = false;
    // Per instance, for a list output: its triangles as a list.
    std::vector<dynamic_array<UInt32>> lists;
};

bool IsValidSubMesh(const CombineInstance& instance)
{
    // The mesh must not be null. The sign is tested before the cast, since a negative index would
    // turn into a huge size_t.
    return instance.subMeshIndex >= 0 && size_t(instance.subMeshIndex) < instance.mesh->GetSubMeshCount();
}

// The first loop adds up vertices and channels and, while all submeshes seen are strips, strip
// indices. Once a list turns up, a second loop unrolls each instance to learn the list size. Null
// meshes are skipped in both.
bool CountTotals(const std::vector<CombineInstance>& instances, const Mesh& output, CombineTotals& totals)
{
    bool anySkin = false;
    for (const CombineInstance& instance : instances)
    {
        const Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
            continue;
        // The output is cleared before the inputs are read, so an input that is also the output
        // would be lost.
        if (mesh == &output)
        {
            CombinerError("Output mesh can't be the same as one of the input meshes!", __LINE__);
            return false;
        }
        // One input with a channel is enough for the output to have it; inputs lacking it are
        // filled with defaults.
        totals.hasNormals = totals.hasNormals || !mesh->GetNormals().empty();
        totals.hasTangents = totals.hasTangents || !mesh->GetTangents().empty();
        totals.hasUV = totals.hasUV || !mesh->GetUV().empty();
        totals.hasUV1 = totals.hasUV1 || !mesh->GetUV1().empty();
        totals.hasColors = totals.hasColors || !mesh->GetColors().empty();
        anySkin = anySkin || !mesh->GetSkin().empty();
        totals.vertices += mesh->GetVertexCount();
        totals.collisionIndices += mesh->GetCollisionTriangles().size();
        totals.bindPoses += mesh->GetBindposes().size();

        // Once the output is known to be a list, strip counting no longer matters. The submesh
        // indices passed over here are checked in the second loop.
        if (totals.listOutput)
            continue;
        if (!IsValidSubMesh(instance))
        {
            CombinerError(FormatString("Submesh index out of range: %d!", instance.subMeshIndex), __LINE__);
            return false;
        }
        const SubMesh& submesh = mesh->GetSubMeshes()[instance.subMeshIndex];
        if (submesh.isTriStrip == 0)
        {
            totals.listOutput = true;
            continue;
        }
        if (submesh.indexCount != 0)
        {
            // Stitching takes two indices after an even count and three after an odd one, so the
            // next strip starts at an even position. Strips of 5 and 4 need 5 + 3 + 4 = 12.
            if (totals.stripIndices != 0)
                totals.stripIndices += (totals.stripIndices & 1) ? 3 : 2;
            totals.stripIndices += submesh.indexCount;
        }
    }
    // Weights are carried over only if there are also bind poses for them to refer to.
    totals.hasSkin = anySkin && totals.bindPoses != 0;

    if (totals.listOutput)
    {
        totals.lists.resize(instances.size());
        for (size_t i = 0; i < instances.size(); ++i)
        {
            if (instances[i].mesh == nullptr)
                continue;
            if (!IsValidSubMesh(instances[i]))
            {
                CombinerError("Submesh index out of range!", __LINE__);
                return false;
            }
            // The unrolled list is kept, so CombineMeshes doesn't have to unroll the strip again.
            instances[i].mesh->GetTriangles(totals.lists[i], size_t(instances[i].subMeshIndex));
            totals.listIndices += totals.lists[i].size();
        }
    }
    // The output's indices are 16-bit.
    if (totals.vertices > kMeshMaxVertexCount)
    {
        CombinerError(FormatString("Combining meshes failed: the result would have %u vertices, more than the 65535 a "
                                   "mesh may hold.",
                                   unsigned(totals.vertices)),
                      __LINE__);
        return false;
    }
    return true;
}

// The 3x3 part of m with each column scaled to unit length.
Matrix3x3f DirectionMatrix(const Matrix4x4f& m)
{
    Matrix3x3f directions;
    directions.FromMatrix4x4(m);
    Vector3f columns[3];
    // Takes the scale out of each axis but keeps rotation and mirroring: a column (0, 3, 0)
    // becomes (0, 1, 0).
    for (int c = 0; c < 3; ++c)
        columns[c] = NormalizeSafe(directions.GetColumn(c));
    directions.SetAxes(columns[0], columns[1], columns[2]);
    return directions;
}

template <class T>
void CopyOrFill(T* destination, const dynamic_array<T>& source, size_t count, const T& missing)
{
    // An empty source means the input lacks the channel, so its vertices get the default.
    // Otherwise the source must hold at least count elements.
    if (source.empty())
        std::fill(destination, destination + count, missing);
    else
        std::copy(source.begin(), source.begin() + count, destination);
}

} // namespace

void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& output, bool mergeSubMeshes, bool useMatrices)
{
    CombineTotals totals;
    if (!CountTotals(instances, output, totals))
        return;

    // From here on nothing fails.
    output.Clear();
    output.m_Use16BitIndices = 1;
    const size_t vertexTotal = totals.vertices;
    const bool listOutput = totals.listOutput;
    // Clear leaves one empty submesh behind. It has to go, or the submeshes appended per instance
    // would start at index 1.
    output.m_SubMeshes.clear();
    if (mergeSubMeshes)
        output.m_SubMeshes.resize(1);
    // Uninitialized storage is enough here, because the instances' vertex counts add up to exactly
    // this total and every element is written below.
    output.m_Vertices.resize_uninitialized(vertexTotal);
    output.m_CollisionTriangles.resize_uninitialized(totals.collisionIndices);
    // The buffer is sized in bytes, two for each 16-bit index.
    output.m_IndexBuffer.resize_uninitialized((listOutput ? totals.listIndices : totals.stripIndices) * 2);
    if (totals.hasNormals)
        output.m_Normals.resize_uninitialized(vertexTotal);
    if (totals.hasTangents)
        output.m_Tangents.resize_uninitialized(vertexTotal);
    if (totals.hasUV)
        output.m_UV.resize_uninitialized(vertexTotal);
    if (totals.hasUV1)
        output.m_UV1.resize_uninitialized(vertexTotal);
    if (totals.hasColors)
        output.m_Colors.resize_uninitialized(vertexTotal);
    if (totals.hasSkin)
    {
        // Instances without weights write nothing into their range, so the skin, unlike the other
        // channels, starts out initialized. The bind poses are emptied because Clear leaves them
        // alone and the bone offsets below count from zero.
        output.m_Skin.resize_initialized(vertexTotal, BoneInfluence{});
        output.m_BindPose.resize_uninitialized(0);
    }

    // Vertices and channels, instance by instance at the running vertex position.
    size_t base = 0;
    for (const CombineInstance& instance : instances)
    {
        const Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
            continue;
        const size_t count = mesh->GetVertexCount();
        const Matrix3x3f directions = DirectionMatrix(instance.transform);
        for (size_t v = 0; v < count; ++v)
            output.m_Vertices[base + v] =
                useMatrices ? instance.transform.MultiplyPoint3(mesh->GetVertices()[v]) : mesh->GetVertices()[v];
        if (totals.hasNormals)
        {
            const dynamic_array<Vector3f>& normals = mesh->GetNormals();
            for (size_t v = 0; v < count; ++v)
            {
                const Vector3f normal = normals.empty() ? Vector3f(0.0f, 1.0f, 0.0f) : normals[v];
                // The filler normal goes in as it is; only normals that came from the mesh are
                // turned.
                output.m_Normals[base + v] = useMatrices && !normals.empty() ? directions.MultiplyVector3(normal) : normal;
            }
        }
        if (totals.hasTangents)
        {
            const dynamic_array<Vector4f>& tangents = mesh->GetTangents();
            for (size_t v = 0; v < count; ++v)
            {
                Vector4f tangent = tangents.empty() ? Vector4f(1.0f, 0.0f, 0.0f, 1.0f) : tangents[v];
                if (useMatrices && !tangents.empty())
                {
                    const Vector3f direction = directions.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z));
                    // The w component carries the bitangent's sign and not a direction, so it
                    // passes through unchanged.
                    tangent = Vector4f(direction.x, direction.y, direction.z, tangent.w);
                }
                output.m_Tangents[base + v] = tangent;
            }
        }
        if (totals.hasUV)
            CopyOrFill(output.m_UV.data() + base, mesh->GetUV(), count, Vector2f(0.0f, 0.0f));
        if (totals.hasUV1)
            CopyOrFill(output.m_UV1.data() + base, mesh->GetUV1(), count, Vector2f(0.0f, 0.0f));
        if (totals.hasColors)
            CopyOrFill(output.m_Colors.data() + base, mesh->GetColors(), count, ColorRGBA32(255, 255, 255, 255));
        if (totals.hasSkin)
        {
            // Bones are shifted by the bind poses appended so far: after a mesh with 2 of them,
            // bone 1 of the next becomes 3. The offset must therefore be read before this mesh's
            // own bind poses are added.
            const SInt32 boneOffset = SInt32(output.m_BindPose.size());
            const dynamic_array<BoneInfluence>& skin = mesh->GetSkin();
            for (size_t v = 0; v < count && !skin.empty(); ++v)
            {
                BoneInfluence influence = skin[v];
                for (SInt32& bone : influence.boneIndex)
                    bone += boneOffset;
                output.m_Skin[base + v] = influence;
            }
            for (const Matrix4x4f& bindPose : mesh->GetBindposes())
                output.m_BindPose.push_back(bindPose);
        }
        base += count;
    }

    // Indices, submeshes and collision triangles.
    UInt16* indices = reinterpret_cast<UInt16*>(output.m_IndexBuffer.data());
    size_t indexCount = 0, collisionCount = 0;
    UInt32 collisionVertexCount = 0;
    dynamic_array<UInt32> source;
    base = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const Mesh* mesh = instances[i].mesh;
        if (mesh == nullptr)
            continue;
        const UInt16 offset = UInt16(base);
        // The swap takes the list without copying and leaves the stored one with the old contents
        // of source, which is fine as each instance is visited once.
        if (listOutput)
            source.swap(totals.lists[i]);
        else
            mesh->GetTriangleStrip(source, size_t(instances[i].subMeshIndex));
        if (!listOutput && indexCount != 0 && !source.empty())
        {
            // Each strip starts on an even window, keeping its winding.
            const bool odd = (indexCount & 1) != 0;
            // Repeating the last index and the next strip's first gives triangles without area.
            // With 5 indices ending in 4 and a next strip starting at vertex 5, this writes 4 5 5
            // and the strip begins at position 8. Without the third index it would begin at 7 and
            // its triangles would face the other way.
            indices[indexCount] = indices[indexCount - 1];
            ++indexCount;
            indices[indexCount++] = UInt16(source[0] + offset);
            if (odd)
                indices[indexCount++] = UInt16(source[0] + offset);
        }
        // Taken after the stitch, so a separate submesh starts at its own first index and leaves
        // the joining ones out.
        const size_t first = indexCount;
        for (UInt32 index : source)
            indices[indexCount++] = UInt16(index + offset);
        if (!mergeSubMeshes)
        {
            SubMesh submesh;
            submesh.firstByte = UInt32(first * 2);
            submesh.indexCount = UInt32(source.size());
            submesh.isTriStrip = listOutput ? 0 : 1;
            submesh.triangleCount =
                UInt32(listOutput ? source.size() / 3 : CountTrianglesInStrip(indices + first, source.size()));
            submesh.firstVertex = UInt32(base);
            submesh.vertexCount = UInt32(mesh->GetVertexCount());
            output.m_SubMeshes.push_back(submesh);
        }
        for (UInt32 index : mesh->GetCollisionTriangles())
        {
            // The mesh's whole collision list is copied, whichever submesh the instance names.
            output.m_CollisionTriangles[collisionCount++] = index + UInt32(base);
            collisionVertexCount = std::max(collisionVertexCount, index + UInt32(base) + 1);
        }
        base += mesh->GetVertexCount();
    }
    output.m_CollisionVertexCount = SInt32(collisionVertexCount);

    if (mergeSubMeshes)
    {
        SubMesh& merged = output.m_SubMeshes[0];
        merged.firstByte = 0;
        merged.indexCount = UInt32(indexCount);
        merged.isTriStrip = listOutput ? 0 : 1;
        merged.triangleCount = UInt32(listOutput ? indexCount / 3 : CountTrianglesInStrip(indices, indexCount));
        merged.firstVertex = 0;
        merged.vertexCount = UInt32(vertexTotal);
    }
    // The skin was written in place: caches and bone range of the old one must go.
    output.DropSkinCaches();
    output.SetChannelsDirty(true, true);
    // Has to come last: it reads the finished positions and indices, and it is what fills in the
    // submeshes' boxes, which were not set above.
    output.RecalculateBounds();
}
