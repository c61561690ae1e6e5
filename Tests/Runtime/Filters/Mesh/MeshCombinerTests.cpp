// Combining meshes: channels filled for inputs that lack them, strip
// stitching, list output, bone offsets, and refusals that leave the output
// as it was.

#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The points lie on a parabola, (0, 0), (1, 1), (2, 4), (3, 9) and so on, so no three are in line
// and a triangle of three different indices has an area.
std::vector<Vector3f> Points(size_t count)
{
    std::vector<Vector3f> points;
    for (size_t i = 0; i < count; ++i)
        points.push_back(Vector3f(float(i), float(i * i), 1.0f));
    return points;
}

// The submesh index is not checked here, which lets the refusal cases pass 1 or -1.
CombineInstance Instance(Mesh* mesh, int submesh = 0)
{
    CombineInstance instance;
    instance.mesh = mesh;
    instance.subMeshIndex = submesh;
    return instance;
}

} // namespace

// Each test builds its inputs and an output mesh, combines them and reads the output back. The
// first flag given to CombineMeshes decides the layout: true merges the instances into one
// submesh, false gives each non-null instance its own.
class MeshCombinerTest : public MeshTest
{
protected:
    // The mesh starts without indices and then gets 0 to indexCount - 1 as one strip, so it holds
    // indexCount - 2 triangles.
    Mesh* MakeStrip(size_t indexCount)
    {
        Mesh* mesh = MakeMesh(Points(indexCount), {});
        std::vector<UInt32> strip;
        for (UInt32 i = 0; i < indexCount; ++i)
            strip.push_back(i);
        mesh->SetTriangles(strip.data(), strip.size(), 0, true);
        return mesh;
    }
};

TEST_F(MeshCombinerTest, InputsWithoutNormalsGetUp)
{
    Mesh* bare = MakeMesh(Points(3), {0, 1, 2});
    Mesh* lit = MakeMesh(Points(4), {0, 1, 2, 2, 1, 3});
    const Vector3f normals[4] = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}};
    lit->SetNormals(normals, 4);
    Mesh* output = MakeMesh();
    CombineMeshes({Instance(bare), Instance(lit)}, *output, false, false);
    ASSERT_EQ(output->GetVertexCount(), 7u);
    // Vertices follow the order of the instances: 0 to 2 come from the bare mesh, 3 to 6 from the
    // lit one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(output->GetNormals()[i], Vector3f(0, 1, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(output->GetNormals()[3 + i], normals[i]);
    ASSERT_EQ(output->GetSubMeshCount(), 2u);
    EXPECT_EQ(output->GetSubMeshes()[1].firstVertex, 3u);
    // The first submesh's three 16-bit indices take 6 bytes.
    EXPECT_EQ(output->GetSubMeshes()[1].firstByte, 6u);
    EXPECT_EQ(output->GetCollisionTriangles().size(), 9u);
    EXPECT_EQ(output->GetCollisionVertexCount(), 7);
}

TEST_F(MeshCombinerTest, MergedStripsAreStitchedToKeepTheirWinding)
{
    struct Case
    {
        size_t first, second, merged;
    };
    // Stitching repeats indices to join the strips. After 4 indices two extra ones let the second
    // strip start at an even place, 4 + 2 + 5 = 11. After 5 a third is needed, 5 + 3 + 4 = 12, or
    // every triangle of the second strip would turn over.
    for (const Case& c : {Case{4, 5, 11}, Case{5, 4, 12}})
    {
        Mesh* a = MakeStrip(c.first);
        Mesh* b = MakeStrip(c.second);
        Mesh* output = MakeMesh();
        CombineMeshes({Instance(a), Instance(b)}, *output, true, false);
        ASSERT_EQ(output->GetSubMeshCount(), 1u);
        const SubMesh& merged = output->GetSubMeshes()[0];
        EXPECT_EQ(merged.indexCount, c.merged);
        EXPECT_EQ(merged.isTriStrip, 1u);
        // The degenerate triangles of the stitch are not counted: both cases give 5.
        EXPECT_EQ(merged.triangleCount, c.first - 2 + c.second - 2);
        // The combined triangles are the inputs' own, shifted.
        dynamic_array<UInt32> combined, expected, second;
        output->GetTriangles(combined, 0);
        a->GetTriangles(expected, 0);
        b->GetTriangles(second, 0);
        for (UInt32 index : second)
            expected.push_back(index + UInt32(c.first));
        EXPECT_EQ(std::vector<UInt32>(combined.begin(), combined.end()), std::vector<UInt32>(expected.begin(), expected.end()));
    }
}

TEST_F(MeshCombinerTest, AStripWithAListGivesAList)
{
    Mesh* strip = MakeStrip(4);
    Mesh* list = MakeMesh(Points(3), {0, 1, 2});
    Mesh* output = MakeMesh();
    CombineMeshes({Instance(strip), Instance(list)}, *output, true, false);
    const SubMesh& merged = output->GetSubMeshes()[0];
    EXPECT_EQ(merged.isTriStrip, 0u);
    // The strip of 4 becomes two triangles, 6 indices, and the list adds 3.
    EXPECT_EQ(merged.indexCount, 9u);
    EXPECT_EQ(merged.triangleCount, 3u);
}

TEST_F(MeshCombinerTest, BoneIndicesMoveByTheBindPosesBeforeThem)
{
    Mesh* first = MakeMesh(Points(3), {0, 1, 2});
    Mesh* second = MakeMesh(Points(3), {0, 1, 2});
    const Matrix4x4f poses[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    first->SetBindposes(poses, 2);
    second->SetBindposes(poses, 3);
    const BoneInfluence skin[3] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 1, 0, 0}}};
    first->SetBoneWeights(skin, 3);
    second->SetBoneWeights(skin, 3);
    Mesh* output = MakeMesh();
    CombineMeshes({Instance(first), Instance(second)}, *output, false, true);
    // The first mesh brings 2 poses and the second 3, so the second mesh's bone indices move up by
    // 2.
    EXPECT_EQ(output->GetBindposes().size(), 5u);
    EXPECT_EQ(output->GetSkin()[0].boneIndex[0], 1);
    EXPECT_EQ(output->GetSkin()[3].boneIndex[0], 3);
    // Entry 4 is the second mesh's vertex 1. Its second slot has weight 0, yet its index still
    // moves from 1 to 3.
    EXPECT_EQ(output->GetSkin()[4].boneIndex[1], 3);
}

TEST_F(MeshCombinerTest, RefusalsLeaveTheOutputUnchanged)
{
    Mesh* input = MakeMesh(Points(3), {0, 1, 2});
    // Each copy fits in a mesh alone, but two make 80000 vertices.
    Mesh* big = MakeMesh(std::vector<Vector3f>(40000, Vector3f::zero), {0, 1, 2});
    Mesh* output = MakeMesh(Points(4), {0, 1, 3});
    struct Case
    {
        std::vector<CombineInstance> instances;
        const char* message;
    };
    // Three of the cases start with a valid instance, so a combine that wrote as it went would
    // already have changed the output when it met the bad one.
    const Case cases[] = {
        {{Instance(input), Instance(output)}, "Output mesh can't be the same as one of the input meshes!"},
        {{Instance(input, 1)}, "Submesh index out of range: 1!"},
        {{Instance(input), Instance(input, -1)}, "Submesh index out of range!"},
        {{Instance(big), Instance(big)}, "more than the 65535 a mesh may hold"},
    };
    // Taken once, before the loop, so the output must still match its first stored form after all
    // the cases.
    std::vector<UInt8> before;
    WriteObjectToVector(*output, before);
    for (const Case& c : cases)
    {
        // A new capture for each case keeps an earlier message from satisfying a later check.
        LogCapture log;
        CombineMeshes(c.instances, *output, false, false);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        std::vector<UInt8> after;
        WriteObjectToVector(*output, after);
        EXPECT_EQ(after, before) << c.message;
    }
}

TEST_F(MeshCombinerTest, NullInstancesAddNothing)
{
    Mesh* input = MakeMesh(Points(3), {0, 1, 2});
    Mesh* output = MakeMesh();
    CombineMeshes({Instance(nullptr), Instance(input), Instance(nullptr)}, *output, false, false);
    // Even without merging, a null instance does not leave an empty submesh behind.
    EXPECT_EQ(output->GetSubMeshCount(), 1u);
    EXPECT_EQ(output->GetVertexCount(), 3u);
}
