// Packed bit vectors and the compressed mesh and rotation-curve records:
// the packing cases with their exact stored values, quantisation bounds,
// and damaged records.

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The values start at zero and EXPECT_TRUE does not stop the test, so after a refused unpack the
// caller compares against zeros and reports that as well.
std::vector<UInt32> Unpacked(const PackedIntVector& vector)
{
    std::vector<UInt32> values(vector.m_NumItems);
    EXPECT_TRUE(vector.UnpackInts(values.data()));
    return values;
}

// Reads the stored layout without going through the unpacker, so the tests can pin it. Bits run
// from the lowest of each byte upward: 9 bits from bit 3 take the upper five bits of byte 0 as the
// low part and the lower four of byte 1 as the high part. The count may be at most 32.
UInt32 ReadStreamBits(const std::vector<UInt8>& data, unsigned first, unsigned count)
{
    UInt32 value = 0;
    for (unsigned i = 0; i < count; ++i)
        value |= UInt32((data[(first + i) / 8] >> ((first + i) % 8)) & 1) << i;
    return value;
}

} // namespace

TEST(PackedBitVectorTest, TwentyBitPositionsComeBackAtMostOneStepBelow)
{
    std::vector<float> values;
    // Gives 201 values from -1 to about 1; the small term that repeats every seven items makes
    // their spacing uneven.
    for (int i = 0; i <= 200; ++i)
        values.push_back(-1.0f + float(i) * 0.01f + 0.000123f * float(i % 7));
    PackedFloatVector packed;
    packed.PackFloats(values.data(), values.size(), 20, false);
    EXPECT_EQ(packed.m_BitSize, 20);
    // The items are packed without gaps and only the end is rounded up to a byte: 201 times 20 is
    // 4020 bits, or 503 bytes.
    EXPECT_EQ(packed.m_Data.size(), (values.size() * 20 + 7) / 8);
    std::vector<float> unpacked(values.size());
    // A count of -1 takes every item from the start index on.
    ASSERT_TRUE(packed.UnpackFloats(unpacked.data(), 0, -1));
    const float step = packed.m_Range / float((1 << 20) - 1);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Packing rounds down, so a value may come back up to one step lower but not higher. The
        // step here is about 2 / 1048575, and the 1e-6 allows for single-precision error on either
        // side.
        EXPECT_LE(unpacked[i], values[i] + 1e-6f) << i;
        EXPECT_GE(unpacked[i], values[i] - step - 1e-6f) << i;
    }
}

TEST(PackedBitVectorTest, BitsFollowTheRangeAndEqualValuesComeBackExactly)
{
    struct Case
    {
        float range;
        int bits;
    };
    // The bit size asked for holds for a range of 1 and follows the range by powers of two, so the
    // step stays about the same: 4 is two doublings and gives 18 bits, 0.5 is one halving and
    // gives 15. A range of zero needs no bits.
    for (const Case& c : {Case{1.0f, 16}, Case{4.0f, 18}, Case{0.5f, 15}, Case{0.0f, 0}})
    {
        const float values[2] = {0.25f, 0.25f + c.range};
        PackedFloatVector packed;
        packed.PackFloats(values, 2, 16, true);
        EXPECT_EQ(packed.m_BitSize, c.bits) << c.range;
        float unpacked[2];
        ASSERT_TRUE(packed.UnpackFloats(unpacked, 0, 2));
        // The smallest value is the base that the others are measured from, so it carries no
        // rounding error.
        EXPECT_EQ(unpacked[0], 0.25f);
    }
}

// 2^32 - 1 rounds up to 2^32 in single precision: the top value must not
// overflow its conversion.
TEST(PackedBitVectorTest, ThirtyTwoBitsKeepTheTopValue)
{
    const float values[2] = {0.0f, 1.0f};
    PackedFloatVector packed;
    packed.PackFloats(values, 2, 32, false);
    EXPECT_EQ(packed.m_BitSize, 32);
    // The second item starts at bit 32; being the top of the range, it must have every bit set.
    EXPECT_EQ(ReadStreamBits(packed.m_Data, 32, 32), 0xFFFFFFFFu);
}

TEST(PackedBitVectorTest, IntegersTakeTheBitsOfTheLargest)
{
    const UInt16 values[4] = {0, 5, 2, 7};
    PackedIntVector packed;
    packed.PackInts(values, 4);
    // The largest value, 7, fits in 3 bits, and the smaller ones are stored at the same width.
    EXPECT_EQ(packed.m_BitSize, 3);
    EXPECT_EQ(Unpacked(packed), (std::vector<UInt32>{0, 5, 2, 7}));
    const UInt32 zeros[3] = {0, 0, 0};
    // Packing into the same vector again must replace the old width and bytes. Zeros need no bits,
    // so no data remains.
    packed.PackInts(zeros, 3);
    EXPECT_EQ(packed.m_BitSize, 0);
    EXPECT_TRUE(packed.m_Data.empty());
}

TEST(PackedBitVectorTest, QuaternionHeadersAndComponents)
{
    const Quaternionf quaternions[2] = {Quaternionf(0, 0, 0, 1), Quaternionf(-0.5f, 0.5f, 0.5f, 0.5f)};
    PackedQuatVector packed;
    packed.PackQuats(quaternions, 2);
    // Each quaternion takes 32 bits: a 3-bit header and 9 + 10 + 10 bits for the three components
    // that were not picked.
    ASSERT_EQ(packed.m_Data.size(), 8u);
    // Identity: header 3 (w), then x in 9 bits, y and z in 10, each at 0.
    EXPECT_EQ(ReadStreamBits(packed.m_Data, 0, 3), 3u);
    // Zero lies in the middle of the stored range, and the half is cut off: 511 / 2 = 255.5 is
    // kept as 255, and 1023 / 2 = 511.5 as 511.
    EXPECT_EQ(ReadStreamBits(packed.m_Data, 3, 9), 255u);
    EXPECT_EQ(ReadStreamBits(packed.m_Data, 12, 10), 511u);
    EXPECT_EQ(ReadStreamBits(packed.m_Data, 22, 10), 511u);
    // |x| = |w| largest: the earlier (x, negative) is picked.
    EXPECT_EQ(ReadStreamBits(packed.m_Data, 32, 3), 4u);

    Quaternionf unpacked[2];
    ASSERT_TRUE(packed.UnpackQuats(unpacked));
    // The picked component is not stored but worked out from the other three and the unit length,
    // so it has a tighter bound here than the stored ones below.
    EXPECT_NEAR(unpacked[0].w, 1.0f, 1e-5f);
    EXPECT_NEAR(unpacked[1].x, -0.5f, 0.01f);
    EXPECT_NEAR(unpacked[1].z, 0.5f, 0.01f);

    // Components whose squares pass 1 give 0 for the picked one, not NaN.
    PackedQuatVector overfull;
    overfull.m_NumItems = 1;
    overfull.m_Data = {0xFB, 0xFF, 0xFF, 0xFF};  // header 3, every component at its top
    ASSERT_TRUE(overfull.UnpackQuats(unpacked));
    EXPECT_EQ(unpacked[0].w, 0.0f);
}

TEST(PackedBitVectorTest, DamagedVectorsUnpackNothing)
{
    // Eight bytes would be enough for one item of 33 bits, so it is the width above 32 that must
    // be refused, not a lack of data.
    PackedFloatVector wide;
    wide.m_NumItems = 1;
    wide.m_BitSize = 33;
    wide.m_Range = 1.0f;
    wide.m_Data.assign(8, 0xFF);
    float value = 0.0f;
    EXPECT_FALSE(wide.UnpackFloats(&value, 0, -1));
    // Three items of 8 bits need three bytes and there are two; the unpack must refuse as a whole
    // instead of filling part of the output.
    PackedIntVector shortData;
    shortData.m_NumItems = 3;
    shortData.m_BitSize = 8;
    shortData.m_Data.assign(2, 1);
    UInt32 values[3];
    EXPECT_FALSE(shortData.UnpackInts(values));
    EXPECT_FALSE(wide.UnpackFloats(&value, 1, 1));
}

class CompressedMeshTest : public MeshTest
{
};

TEST_F(CompressedMeshTest, SkinWeightsAreStoredInThirtyFirsts)
{
    struct Case
    {
        BoneInfluence influence;
        std::vector<UInt32> weights;
        std::vector<UInt32> bones;
        float lastWeight;  // of the slot after the stored ones
    };
    // Stored weights total 31 unless three are stored. 0.5 gives 15 and its partner 16, and the
    // list ends once 31 is reached, so a single full weight stores one entry. 0.25 gives 7 three
    // times; the fourth is left out, as it must be the rest, 31 - 21 = 10.
    const Case cases[] = {
        {{{1, 0, 0, 0}, {5, 0, 0, 0}}, {31}, {5}, 0.0f},
        {{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {15, 16}, {1, 2}, 0.0f},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}}, {7, 7, 7}, {1, 2, 3, 4}, 10.0f / 31.0f},
    };
    const std::vector<Vector3f> point = {{0, 0, 0}};
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(point, {});
        mesh->SetBoneWeights(&c.influence, 1);
        CompressedMesh compressed;
        compressed.Compress(*mesh, 1);
        EXPECT_EQ(Unpacked(compressed.m_Weights), c.weights);
        EXPECT_EQ(Unpacked(compressed.m_BoneIndices), c.bones);

        Mesh* restored = MakeMesh();
        compressed.Decompress(*restored);
        ASSERT_EQ(restored->GetSkin().size(), 1u);
        const BoneInfluence& back = restored->GetSkin()[0];
        for (size_t slot = 0; slot < c.weights.size(); ++slot)
            EXPECT_FLOAT_EQ(back.weight[slot], float(c.weights[slot]) / 31.0f);
        // The slot after the stored weights is where the implied rest appears: 10 / 31 in the last
        // case, and 0 where the stored ones already reach 31.
        if (c.weights.size() < 4)
        {
            EXPECT_FLOAT_EQ(back.weight[c.weights.size()], c.lastWeight);
        }
        // In the last case this is the fourth bone, whose index is stored although its weight is
        // not.
        EXPECT_EQ(back.boneIndex[c.bones.size() - 1], c.influence.boneIndex[c.bones.size() - 1]);
    }
}

TEST_F(CompressedMeshTest, ADownwardNormalKeepsItsSign)
{
    const std::vector<Vector3f> point = {{0, 0, 0}};
    Mesh* mesh = MakeMesh(point, {});
    const Vector3f down(0, 0, -1);
    mesh->SetNormals(&down, 1);
    CompressedMesh compressed;
    compressed.Compress(*mesh, 1);
    // The sign has a vector of its own, and 0 marks the negative z here. It is what tells this
    // normal from one pointing the opposite way.
    EXPECT_EQ(Unpacked(compressed.m_NormalSigns), std::vector<UInt32>{0});
    Mesh* restored = MakeMesh();
    compressed.Decompress(*restored);
    ASSERT_EQ(restored->GetNormals().size(), 1u);
    EXPECT_EQ(restored->GetNormals()[0], down);
}

TEST_F(CompressedMeshTest, AnEmptyMeshPacksEmptyVectors)
{
    Mesh* mesh = MakeMesh();
    mesh->SetSubMeshCount(0);
    CompressedMesh compressed;
    compressed.Compress(*mesh, 1);
    for (const PackedFloatVector* vector : {&compressed.m_Vertices, &compressed.m_UV, &compressed.m_Normals})
    {
        EXPECT_EQ(vector->m_NumItems, 0u);
        EXPECT_TRUE(vector->m_Data.empty());
    }
    EXPECT_EQ(compressed.m_Triangles.m_NumItems, 0u);
    Mesh* restored = MakeMesh();
    compressed.Decompress(*restored);
    EXPECT_EQ(restored->GetVertexCount(), 0u);
    EXPECT_EQ(restored->GetIndexCount(), 0u);
}

TEST_F(CompressedMeshTest, UV1WithoutUVIsDropped)
{
    const std::vector<Vector3f> point = {{0, 0, 0}};
    Mesh* mesh = MakeMesh(point, {});
    const Vector2f uv(0.5f, 0.5f);
    mesh->SetUVs1(&uv, 1);
    // The capture has to exist before Compress runs, since the message is logged during the call.
    LogCapture log;
    CompressedMesh compressed;
    compressed.Compress(*mesh, 1);
    EXPECT_TRUE(log.Contains("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 "
                             "channel. UVs will be dropped."));
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
}

TEST(CompressedAnimationCurveTest, TimesAreHundredthsAndSlopesDoubleOnlyWhenTheyDiffer)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    for (float time : {0.0f, 0.5f, 1.0f})
    {
        QuaternionKeyframe key;
        key.time = time;
        key.value = Quaternionf(0, 0, 0, 1);
        key.inSlope = key.outSlope = Quaternionf(0.5f, 0, 0, 0);
        curve.keys.push_back(key);
    }
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(curve);
    // Each time is stored as its distance from the key before it: 0, 0.5 and 1.0 seconds become 0,
    // 50 and 50, which add up again when unpacked.
    EXPECT_EQ(Unpacked(compressed.m_Times), (std::vector<UInt32>{0, 50, 50}));
    // Three keys with four components each; the equal in and out slopes are stored once.
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 12u);

    QuaternionCurve restored;
    ASSERT_TRUE(compressed.DecompressQuatCurve(restored));
    ASSERT_EQ(restored.keys.size(), 3u);
    EXPECT_FLOAT_EQ(restored.keys[1].time, 0.5f);
    EXPECT_FLOAT_EQ(restored.keys[2].time, 1.0f);
    EXPECT_EQ(restored.path, "Root/Arm");

    // One key with differing slopes is enough to make the whole curve store both sets: 2 times 12
    // is 24.
    curve.keys[1].outSlope = Quaternionf(0, 0.5f, 0, 0);
    // Starts from a fresh record, so nothing packed from the first curve can satisfy the checks.
    compressed = CompressedAnimationCurve();
    compressed.CompressQuatCurve(curve);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 24u);
    ASSERT_TRUE(compressed.DecompressQuatCurve(restored));
    // In and out slopes are checked on different axes, so swapping the two sets would show.
    EXPECT_NEAR(restored.keys[1].outSlope.y, 0.5f, 0.02f);
    EXPECT_NEAR(restored.keys[1].inSlope.x, 0.5f, 0.02f);
}
