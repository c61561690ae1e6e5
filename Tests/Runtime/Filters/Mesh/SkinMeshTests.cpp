// CPU skinning: the device routines against the plain loops over a table of
// layouts, blended weights, bounds and where the skin matrices live.

#include "Runtime/Filters/Deformation/SkinMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Runs the CPU skinning entry point DeformSkinnedMesh on small vertex arrays and compares the
// output with SkinMeshPlain or with values worked out by hand. SkinFixture owns the bones, bind
// poses and vertex arrays, and its SkinMeshInfo holds raw pointers into them. A test sets the
// input vertices and layout fields first, then calls Deform, then reads the output array or the
// bounds. The output starts at -7, so a float that was not written can be told from a deformed
// one.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// A record over identity world and bind poses with the given bone matrices.
struct SkinFixture
{
    // The info record points into these vectors, so resizing one after construction would leave it
    // with a dangling pointer.
    std::vector<Matrix4x4f> bones, bindPoses;
    std::vector<float> in, out;
    SkinMeshInfo info;

    // The influences pointer is borrowed and must outlive the fixture. Its element type has to fit
    // bonesPerVertex: SInt32 for 1, BoneInfluence2 for 2, BoneInfluence for 4. Input vertices
    // start at zero, so a test that leaves them alone gets the blended bone translation as its
    // result.
    SkinFixture(const std::vector<Matrix4x4f>& boneMatrices, int bonesPerVertex, const void* influences,
                int vertexCount, int strideFloats)
        : bones(boneMatrices), bindPoses(boneMatrices.size()), in(size_t(vertexCount * strideFloats)),
          out(in.size(), -7.0f)
    {
        for (Matrix4x4f& pose : bindPoses)
            pose.SetIdentity();
        info.worldToLocal.SetIdentity();
        info.boneMatrices = bones.data();
        info.bindPoses = bindPoses.data();
        info.bonesPerVertex = bonesPerVertex;
        info.influences = influences;
        info.boneCount = int(bones.size());
        info.inVertices = in.data();
        info.outVertices = out.data();
        // Strides are in bytes while the constructor counts floats: a position-only vertex of 3
        // floats gives 12.
        info.inStride = info.outStride = strideFloats * 4;
        info.vertexCount = vertexCount;
        info.outIsVBO = true;
    }
    void Deform() { DeformSkinnedMesh(info); }
};
} // namespace

TEST(SkinMeshTest, TheRoutinesMatchThePlainLoopsForEveryLayout)
{
    std::vector<Matrix4x4f> bones = {Translation(1, 2, 3), Translation(-2, 0.5f, 4), Translation(0, -3, 1),
                                           Translation(5, 5, -5)};
    // Nine vertices run through the four bones twice and start a third time, so vertex 8 is on
    // bone 0 again.
    const int vertexCount = 9;
    std::vector<SInt32> one(vertexCount);
    std::vector<BoneInfluence2> two(vertexCount);
    std::vector<BoneInfluence> four(vertexCount);
    for (int v = 0; v < vertexCount; ++v)
    {
        one[size_t(v)] = v % 4;
        // Weights add up to 1 and the bone indices wrap: vertex 3 blends bones 3 and 0.
        two[size_t(v)] = BoneInfluence2{{0.6f, 0.4f}, {v % 4, (v + 1) % 4}};
        four[size_t(v)] = BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {v % 4, (v + 1) % 4, (v + 2) % 4, (v + 3) % 4}};
    }
    // Translations leave a normal's direction alone, so without this shear a normal blended from
    // the wrong bones would still match.
    bones[0].Get(0, 1) = 0.5f; // some rotation-scale part for the normals
    for (int bonesPerVertex : {1, 2, 4})
        for (int kind : {0, 1, 2}) // none, normals, normals and tangents
            for (int copyBytes : {8, 16, 20})
            {
                SCOPED_TRACE(testing::Message() << bonesPerVertex << " bones, kind " << kind << ", copy " << copyBytes);
                const bool normals = kind >= 1, tangents = kind == 2;
                // Position, normal, copied block and tangent follow each other without gaps. With
                // tangents and 20 copied bytes that is 12 + 12 + 20 + 16 = 60 bytes, or 15 floats.
                const int strideBytes = 12 + (normals ? 12 : 0) + copyBytes + (tangents ? 16 : 0);
                const void* influences = bonesPerVertex == 1   ? static_cast<const void*>(one.data())
                                         : bonesPerVertex == 2 ? static_cast<const void*>(two.data())
                                                               : static_cast<const void*>(four.data());
                SkinFixture routine(bones, bonesPerVertex, influences, vertexCount, strideBytes / 4);
                for (size_t i = 0; i < routine.in.size(); ++i)
                    routine.in[i] = float(i % 7) * 0.25f - 0.5f;
                routine.info.hasNormals = normals;
                routine.info.hasTangents = tangents;
                routine.info.normalOffset = 12;
                // The copied block moves up when there is no normal. In the 60-byte layout it
                // starts at 24 and the tangent at 24 + 20 = 44, which ends exactly at the stride.
                routine.info.copyOffset = normals ? 24 : 12;
                routine.info.copySize = copyBytes;
                routine.info.tangentOffset = routine.info.copyOffset + copyBytes;
                // Copying the fixture copies the vectors, but the copied info still points into
                // the first fixture's arrays. Without the new pointers below, both runs would
                // write the same output and the comparison would prove nothing.
                SkinFixture plain = routine;
                plain.info.boneMatrices = plain.bones.data();
                plain.info.bindPoses = plain.bindPoses.data();
                plain.info.inVertices = plain.in.data();
                plain.info.outVertices = plain.out.data();
                routine.info.outVertices = routine.out.data();
                routine.info.inVertices = routine.in.data();
                routine.info.boneMatrices = routine.bones.data();
                routine.info.bindPoses = routine.bindPoses.data();

                routine.Deform();
                // SkinMeshPlain is called directly and gets its skin matrices from here. With
                // identity world and bind poses a skin matrix equals its bone matrix, so a copy of
                // the bones has the right values.
                std::vector<Matrix4x4f> skin(plain.bones);
                plain.info.skinMatrices = skin.data();
                SkinMeshPlain(plain.info);
                for (size_t i = 0; i < routine.out.size(); ++i)
                    ASSERT_NEAR(plain.out[i], routine.out[i], 1e-6f) << "float " << i;
            }
}

TEST(SkinMeshTest, TwoWeightsBlendTheirBonesAndBoundsCoverTheResult)
{
    // Vertex 0 becomes 0.75 * (4, 0, 0) + 0.25 * (0, 4, 0) = (3, 1, 0), and vertex 1 follows bone
    // 2 alone to (2, 4, 6). The box from (2, 1, 0) to (3, 4, 6) has its centre at (2.5, 2.5, 3).
    const BoneInfluence2 influences[2] = {{{0.75f, 0.25f}, {0, 1}}, {{1.0f, 0.0f}, {2, 0}}};
    SkinFixture fixture({Translation(4, 0, 0), Translation(0, 4, 0), Translation(2, 4, 6)}, 2, influences, 2, 3);
    AABB bounds;
    fixture.info.boundsOut = &bounds;
    fixture.Deform();
    EXPECT_FLOAT_EQ(3.0f, fixture.out[0]);
    EXPECT_FLOAT_EQ(1.0f, fixture.out[1]);
    EXPECT_FLOAT_EQ(0.0f, fixture.out[2]);
    EXPECT_EQ(Vector3f(2.5f, 2.5f, 3.0f), bounds.GetCenter());

    // Deformed to (0, 0, 0) and (2, 4, 6): centre and extent (1, 2, 3).
    const SInt32 single[2] = {0, 1};
    SkinFixture corners({Translation(0, 0, 0), Translation(2, 4, 6)}, 1, single, 2, 3);
    corners.info.boundsOut = &bounds;
    corners.Deform();
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.GetExtent());
}

TEST(SkinMeshTest, UnsupportedBoneCountsDeformNothingAndKeepTheBounds)
{
    const BoneInfluence influences[1] = {};
    SkinFixture fixture({Translation(1, 0, 0)}, 3, influences, 1, 3);
    // A box that the zero vertex could not produce, so any write to it would show.
    AABB bounds(Vector3f(9, 9, 9), Vector3f(1, 1, 1));
    fixture.info.boundsOut = &bounds;
    fixture.Deform();
    EXPECT_FLOAT_EQ(-7.0f, fixture.out[0]);
    EXPECT_EQ(Vector3f(9, 9, 9), bounds.GetCenter());
}

TEST(SkinMeshTest, FortyBonesTakeTheirSkinMatricesFromTheHeap)
{
    EXPECT_FALSE(SkinMatricesUseHeap(30));
    EXPECT_TRUE(SkinMatricesUseHeap(40));
    // The single vertex hangs on the last bone, so its result depends on the fortieth matrix being
    // computed and stored.
    std::vector<SInt32> influences(1, 39);
    std::vector<Matrix4x4f> bones(40, Translation(0, 0, 0));
    bones[39] = Translation(0, 0, 5);
    SkinFixture fixture(bones, 1, influences.data(), 1, 3);
    fixture.Deform();
    EXPECT_FLOAT_EQ(5.0f, fixture.out[2]);
}
